// What every scanner command needs before it opens a port: an application object for Qt's serial
// port, and numbers and models read from the flags with the same words for a bad value.
#pragma once

#include "cli/cli.h"

#include "scanner/model_traits.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <string>

namespace qv::cli {

// Qt's serial port wants an application object for its notifiers; the commands run without one.
struct CoreApplication {
    int argc = 1;
    char name[16] = "quorvane-cli";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    CoreApplication() {
        if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
    }
};

inline int number(const std::string& text, const char* option, int low, int high) {
    try {
        size_t used = 0;
        const int value = std::stoi(text, &used);
        if (used == text.size() && value >= low && value <= high) return value;
    } catch (const std::exception&) {
    }
    throw UsageError{std::string(option) + " needs a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + text + "'"};
}

// A model by the name Scanner Configuration lists, or by its number.
inline int modelNumber(const std::string& text) {
    const int byName = scanner::modelFromConfigurationName(QString::fromStdString(text));
    return byName >= 0 ? byName : number(text, "--model", 0, scanner::kScannerModelCount - 1);
}

} // namespace qv::cli

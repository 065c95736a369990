// What every scanner command needs before it opens a port: an application object for Qt's serial
// port, and the scanner options read from the flags by one parser, with the same words for a bad
// value in every command.
#pragma once

#include "cli/cli.h"

#include "scanner/model_traits.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <string>

namespace qv::scanner {
class ScannerLink;
}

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

// A whole number from low to high, or a usage error naming the option.
int number(const std::string& text, const char* option, int low, int high);

// A model by the name Scanner Configuration lists, or by its number.
int modelNumber(const std::string& text);

// The scanner's flags: --port P, --model N, --baud B (the model's own speed when absent) and
// --standard-timing (reads wait as the protocol was first written; the same bytes are sent).
struct ScannerOptions {
    std::string port;
    int model = scanner::BC780XLT;
    bool modelGiven = false;
    int speed = 0;
    bool standardTiming = false;

    // Model, port, speed and timing set on the link.
    void applyTo(scanner::ScannerLink& link) const;
};

// Whether --model must be given (the BC780XLT is taken when an optional one is absent).
enum class ModelFlag { Required, Optional };

// Takes the scanner's flags out of args; a missing --port or required --model is a usage error
// that prints `use`.
ScannerOptions takeScannerOptions(Args& args, const char* use, ModelFlag model = ModelFlag::Required);

// The first channel: --start N, or the older spelling --start-channel N.
bool takeStartOption(Args& args, std::string& value);

} // namespace qv::cli

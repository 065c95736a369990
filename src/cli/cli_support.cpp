// Checks shared by the commands: files never replaced by mistake, text the table can hold.
#include "cli/cli.h"

#include "core/table_text_check.h"
#include "engine/codepage.h"

#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <filesystem>

namespace qv::cli {

void refuseExisting(const std::string& path, bool force) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) throw UsageError{path + " is a folder, not a file"};
    if (std::filesystem::exists(status) && !force)
        throw UsageError{path + " already exists; nothing was written (add --force to replace it)"};
}

std::string tableText(const std::string& utf8, const std::string& field, long line) {
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return !(c & 0x80); });
    if (ascii) return utf8;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    if (!decoder.hasError()) {
        const QString message = core::checkStorableText(QString::fromStdString(field), text);
        if (!message.isEmpty())
            throw UsageError{"line " + std::to_string(line) + ": " + message.toStdString()};
    }
    return engine::utf8ToCp1252(utf8);
}

} // namespace qv::cli

// Checks shared by the commands: files never replaced by mistake, text the table can hold.
#include "cli/cli.h"

#include "core/data_folder.h"
#include "core/table_file.h"
#include "core/table_text_check.h"
#include "engine/codepage.h"
#include "engine/field.h"
#include "engine/value_text.h"

#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <filesystem>
#include <iostream>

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

std::vector<std::vector<std::string>> readCheckedRows(const std::vector<core::FieldLayout>& layout,
                                                      bool skipEmptyLines) {
    std::vector<engine::FieldDef> fields;
    uint32_t offset = 1;
    for (const auto& f : layout) {
        fields.push_back({f.name, f.type, uint8_t(f.width), uint8_t(f.decimals), offset});
        offset += uint32_t(f.width);
    }
    std::vector<std::vector<std::string>> rows;
    std::vector<uint8_t> scratch(offset);
    std::string line;
    for (long number = 1; std::getline(std::cin, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (skipEmptyLines && line.empty()) continue;
        std::vector<std::string> values(1);
        for (char c : line) {
            if (c == '\t')
                values.emplace_back();
            else
                values.back().push_back(c);
        }
        if (values.size() > layout.size())
            throw UsageError{"line " + std::to_string(number) + ": more than " +
                             std::to_string(layout.size()) + " fields"};
        for (size_t i = 0; i < values.size(); ++i) {
            values[i] = tableText(values[i], layout[i].name, number);
            // The engine would cut longer text to the field without a word.
            if (fields[i].type == 'C') {
                const size_t end = values[i].find_last_not_of(' ');
                const size_t length = end == std::string::npos ? 0 : end + 1;
                if (length > fields[i].width)
                    throw UsageError{"line " + std::to_string(number) + ", " + layout[i].name + ": '" +
                                     engine::cp1252ToUtf8(values[i]) + "' is " + std::to_string(length) +
                                     " characters long; the field holds " + std::to_string(fields[i].width) +
                                     "; nothing was added"};
            }
            try {
                engine::setValueText(fields[i], scratch.data() + fields[i].offset, values[i]);
            } catch (const engine::EngineError& e) {
                throw UsageError{"line " + std::to_string(number) + ": " + engine::cp1252ToUtf8(e.what())};
            }
        }
        rows.push_back(std::move(values));
    }
    return rows;
}

std::string dataFolderOption(Args& args) {
    std::string named;
    return takeOption(args, "--data", named) ? named : core::dataFolderPath().toStdString();
}

} // namespace qv::cli

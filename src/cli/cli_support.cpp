// Checks shared by the commands: files never replaced by mistake, text the table can hold.
#include "cli/cli.h"

#include "core/data_folder.h"
#include "core/table_file.h"
#include "core/table_text_check.h"
#include "engine/codepage.h"
#include "engine/field.h"
#include "engine/table.h"
#include "engine/value_text.h"

#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace qv::cli {

// Takes one of three ways: plain ASCII returns at once, valid UTF-8 is checked for characters the
// code page lacks, and malformed UTF-8 skips that check and goes straight to the conversion.
std::string tableText(const std::string& utf8, const std::string& field, long line) {
    // Bytes below 0x80 mean the same in UTF-8 and Windows-1252, so such text needs neither check
    // nor conversion.
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return !(c & 0x80); });
    if (ascii) return utf8;
    // Stateless makes a sequence cut off at the end of the text count as an error; otherwise the
    // decoder would hold it back for a next call and hasError would miss it.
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
    // Byte 0 of a DBF record is the deletion mark, so fields start at 1: widths 10 and 8 give
    // offsets 1 and 11 and a record of 19 bytes.
    uint32_t offset = 1;
    for (const auto& f : layout) {
        fields.push_back({f.name, f.type, uint8_t(f.width), uint8_t(f.decimals), offset});
        offset += uint32_t(f.width);
    }
    std::vector<std::vector<std::string>> rows;
    // Used only to let the engine try each value; its contents are overwritten row by row and
    // never returned.
    std::vector<uint8_t> scratch(offset);
    std::string line;
    // Skipped empty lines are counted too, so the number in a message matches the input.
    for (long number = 1; std::getline(std::cin, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (skipEmptyLines && line.empty()) continue;
        // Starting with one value makes an empty line a row of one empty value, and a trailing tab
        // adds an empty last value.
        std::vector<std::string> values(1);
        for (char c : line) {
            if (c == '\t')
                values.emplace_back();
            else
                values.back().push_back(c);
        }
        // Fewer values than fields are accepted, so a returned row can be shorter than the layout.
        if (values.size() > layout.size())
            throw UsageError{"line " + std::to_string(number) + ": more than " +
                             std::to_string(layout.size()) + " fields"};
        for (size_t i = 0; i < values.size(); ++i) {
            values[i] = tableText(values[i], layout[i].name, number);
            // The engine would cut longer text to the field without a word.
            if (fields[i].type == 'C') {
                // Trailing spaces do not count: "AB" followed by three spaces has length 2 and
                // fits a width of 2. A value of spaces alone has length 0.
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

void appendAllOrNothing(engine::Table& t, size_t count, const std::function<void(size_t)>& fill,
                        const std::string& what) {
    t.beginBatch();
    try {
        for (size_t i = 0; i < count; ++i) {
            t.Append();
            fill(i);
            t.Post();
        }
        // Inside the try, so a failure while the batch is being finished is rolled back as well.
        t.endBatch();
    } catch (const engine::EngineError& e) {
        // The record still being appended is dropped first, then the rollback takes back those
        // already posted.
        t.Cancel();
        t.rollbackBatch();
        throw UsageError{engine::cp1252ToUtf8(e.what()) + "; no " + what + " was added"};
    }
}

namespace {
// The index file that goes with a table file: its name with CDX in the extension's case.
std::filesystem::path indexFileOf(const std::filesystem::path& table) {
    const std::string ext = table.extension().string();
    // The last letter decides: items.dbf gives items.cdx, ITEMS.DBF gives ITEMS.CDX, and a name
    // without an extension gets .CDX.
    const bool lower = !ext.empty() && std::islower(static_cast<unsigned char>(ext.back()));
    return std::filesystem::path(table).replace_extension(lower ? ".cdx" : ".CDX");
}
} // namespace

void makeNewTable(const std::string& target,
                  const std::function<std::string(const std::string& path)>& make) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool replacing = fs::exists(target, ec);
    const fs::path wanted(target);
    // The same folder keeps the later renames within one file system, and the process id keeps two
    // runs apart: items.dbf under process 412 is made as .new-412-items.dbf. The extension stays,
    // so the index name follows the same case.
    const fs::path made =
        replacing
            ? wanted.parent_path() / (".new-" + std::to_string(::getpid()) + "-" + wanted.filename().string())
            : wanted;
    std::string why = make(made.string());
    if (!why.empty()) {
        // Without a replacement this path is the target itself, which did not exist before; with
        // one, the old table is still untouched.
        engine::Table::DeleteTable(made.string());
        // The temporary name means nothing to the user.
        for (size_t at; replacing && (at = why.find(made.filename().string())) != std::string::npos;)
            why.replace(at, made.filename().string().size(), wanted.filename().string());
        throw UsageError{target + (replacing ? " was not replaced: " : " was not created: ") + why};
    }
    if (!replacing) return;
    // The index first: until the table follows, the old table meets an index that does not carry
    // its stamp, which the next open rebuilds.
    fs::rename(indexFileOf(made), indexFileOf(wanted), ec);
    // Skipped when the index could not be moved, so the old table stays in place. This also means
    // make must leave an index file, or the replacement is given up.
    if (!ec) fs::rename(made, wanted, ec);
    if (ec) {
        engine::Table::DeleteTable(made.string());
        throw UsageError{target + " was not replaced: " + ec.message()};
    }
}

std::string dataFolderOption(Args& args) {
    std::string named;
    // The default folder is looked up only when --data is absent.
    return takeOption(args, "--data", named) ? named : core::dataFolderPath().toStdString();
}

} // namespace qv::cli

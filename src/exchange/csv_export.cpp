/*
 * Turns table records into CSV text, as a single line or as a whole file of the visible ones. Both
 * ways go through appendLine, which reads fifteen fields by their position in csvFields and adds a
 * computed hexadecimal ID as the fourth value. ExportCsv appends its lines to the buffer of an
 * ExportRun, which also handles progress, Cancel and putting the file in place.
 */
#include "exchange/csv_export.h"

#include "engine/codepage.h"
#include "engine/table.h"
#include "exchange/field_text.h"
#include "tools/talkgroup_id.h"

namespace qv::exchange {

namespace {

const std::vector<const char*>& csvFields() {
    // appendLine picks fields by their position here (10 is Lockout, 14 is CustomLog), so a change
    // of order must be made there and in csvHeader too.
    static const std::vector<const char*> names = {
        "System", "Talkgroup", "TalkgroupS", "CH_Name", "User",      "Class",     "Service",  "Notes",
        "Bank",   "Channel",   "Lockout",    "Date",    "CustomTXT", "CustomNum", "CustomLog"};
    return names;
}

void appendLine(std::string& out, const RecordReader& f, const uint8_t* rec, const CsvOptions& o = {}) {
    std::string value;
    auto put = [&](size_t index, bool comma = true) {
        value.clear();
        f.appendText(value, rec, index);
        // Runs before appendCsvValue, so the apostrophe lands inside the double quotes: =A1,2 is
        // written as "'=A1,2".
        if (o.safeFormulas && !value.empty() &&
            std::string_view("=+-@").find(value[0]) != std::string_view::npos && index != 9 &&
            index != 13) // numbers: -5 stays a number
            value.insert(0, 1, '\'');
        if (o.utf8) value = engine::cp1252ToUtf8(value);
        appendCsvValue(out, value);
        if (comma) out.push_back(',');
    };
    put(0);
    put(1);
    put(2);
    // The ID in hexadecimal when the talkgroup is a whole integer; empty otherwise.
    if (auto id = tools::readWholeInteger(f.text(rec, 1))) out += tools::ValueToHex(*id);
    out.push_back(',');
    for (size_t i = 3; i <= 9; ++i)
        put(i);
    out += f.flag(rec, 10) ? "1," : "0,";
    put(11);
    put(12);
    put(13);
    out += f.flag(rec, 14) ? "1" : "0";
}

} // namespace

std::string csvLine(const engine::Table& t, long recno) {
    std::string out;
    appendLine(out, RecordReader(t, csvFields()), t.recordData(recno));
    return out;
}

std::string csvHeader() {
    return "System,Talkgroup,TalkgroupS,Hex,CH_Name,User,Class,Service,Notes,Bank,Channel,Lockout,Date,"
           "CustomTXT,CustomNum,CustomLog";
}

ExportResult ExportCsv(engine::Table& t, const QString& path, core::Prompter& prompter, const CsvOptions& o) {
    ExportRun run(prompter, path);
    const std::vector<uint32_t> records = t.visibleRecords();
    if (!run.start("Generating Comma Delited *.CSV File...", long(records.size()))) return {};
    const RecordReader f(t, csvFields());
    if (o.utf8) run.file().write("\xEF\xBB\xBF"); // spreadsheets read UTF-8 only with its mark
    if (o.header) run.file().line(csvHeader());
    long written = 0;
    bool completed = true;
    for (uint32_t r : records) {
        // Appending to the buffer directly skips the size check in write(), so written() has to
        // follow to flush a full block.
        appendLine(run.file().buffer(), f, t.recordData(long(r)), o);
        run.file().buffer() += "\r\n";
        run.file().written();
        ++written;
        if (!run.step()) {
            completed = false;
            break;
        }
    }
    return run.finish(written, completed);
}

} // namespace qv::exchange

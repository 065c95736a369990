/*
 * Brings frequency records from a DBF table, a trunker list or delimited text into a table.
 * previewFrequencySource works out the kind of source and the columns it offers; ImportFrequencies
 * takes that preview and the user's options. The import converts the whole source to FrequencyRow
 * values, compares them with the stored records to make a plan, and only then writes the plan in
 * one batch. Refusals, the dry run and the beforeChange hook come before the first write, so
 * stopping there leaves the table as it was.
 */
#include "exchange/frequency_import.h"

#include "core/text_codec.h"
#include "engine/table.h"
#include "exchange/field_text.h"
#include "exchange/split_field.h"
#include "reftables/frequencies_table.h"
#include "tools/talkgroup_id.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace qv::exchange {

// The order must follow FrequencyImportField, as must that of kWidths below. store() also passes
// these strings to the table as field names.
const std::array<const char*, FrequencyFieldCount>& frequencyImportFields() {
    static const std::array<const char*, FrequencyFieldCount> f = {"System",   "Frequency", "Channel",
                                                                   "CallSign", "Notes",     "Location"};
    return f;
}

int frequencyImportFieldByName(const QString& name) {
    for (int i = 0; i < FrequencyFieldCount; ++i)
        if (name.compare(frequencyImportFields()[size_t(i)], Qt::CaseInsensitive) == 0) return i;
    return -1;
}

namespace {

std::optional<double> readDecimal(std::string_view text) {
    const size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
    if (a == std::string_view::npos) return std::nullopt;
    const std::string s(text.substr(a, b - a + 1));
    // strtod alone would also take words such as inf and nan and hexadecimal like 0x1F; limiting
    // the characters first keeps those out.
    if (s.find_first_not_of("0123456789+-.eE") != std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The whole text must be used up: for 866.0125-1 strtod stops at the minus sign and the value
    // is refused. A number too large for a double, such as 1e999, comes back infinite and is
    // refused too.
    if (!end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Frequencies are kept to four decimals: compared in that form, so 866.01250 is 866.0125.
long long tenThousandths(double v) {
    // Rounding to an integer lets frequencies be compared with == where two doubles could differ
    // in their last bits: 866.0125 becomes 8660125.
    return std::llround(v * 10000.0);
}

bool mutualAid(double v) {
    for (const char* f : reftables::kMutualAidFrequencies)
        if (tenThousandths(std::strtod(f, nullptr)) == tenThousandths(v)) return true;
    return false;
}

} // namespace

bool isFrequencyLine(std::string_view line) {
    return (line.size() > 0 && line[0] == 'c') || (line.size() > 1 && line[1] == 'd') ||
           (line.size() > 2 && line[2] == 'v');
}

const QStringList& onlineFrequencySpellings() {
    static const QStringList s = {"Frequency", "Frequency Output", "Output Frequency"};
    return s;
}
const QStringList& onlineToneSpellings() {
    static const QStringList s = {"Tone", "PL Tone", "Output Tone", "PL/DPL", "CTCSS/DCS"};
    return s;
}

namespace {

const QStringList& knownFrequencyColumns() {
    static const QStringList names = [] {
        QStringList n;
        for (const char* f : frequencyImportFields())
            n << f;
        n << onlineFrequencySpellings() << onlineToneSpellings() << "Alpha Tag"
          << "Description"
          << "Mode"
          << "Tag"
          << "Input Frequency"
          << "Call Sign";
        return n;
    }();
    return names;
}

} // namespace

// Tries the sources in a fixed order: the .DBF extension decides first, then the trunker line
// marks, and what is left is delimited text. On failure read stays false and error holds the
// reason.
FrequencyImportPreview previewFrequencySource(const QString& path, TextEncoding encoding) {
    FrequencyImportPreview p;
    if (path.endsWith(".DBF", Qt::CaseInsensitive)) {
        p.source = FrequencySource::Dbf;
        try {
            engine::Table t;
            t.setPath(path.toStdString());
            t.setReadOnly(true);
            t.open();
            int position = 1;
            for (const auto& f : t.fields()) {
                const QString name = core::fromTable(f.name);
                p.items << name;
                // System is not among the matched fields, so its position stays empty even when
                // the table has a field of that name.
                for (int i : {FIChannel, FIFrequency, FICallSign, FINotes, FILocation})
                    if (name.compare(frequencyImportFields()[size_t(i)], Qt::CaseInsensitive) == 0)
                        p.positions[size_t(i)] = QString::number(position);
                ++position;
            }
            p.listEnabled = true;
            p.read = true;
        } catch (const engine::EngineError& e) {
            p.error = core::fromTable(e.what());
        }
        return p;
    }
    DelimitedReadOptions ro;
    ro.encoding = encoding;
    ro.plainSplit = true; // only the first lines' shape matters here
    const DelimitedText lines = readDelimitedText(path, ro);
    if (!lines.ok()) {
        p.error = lines.error;
        return p;
    }
    p.read = true;
    // Trunker lists are told by their raw lines 2 and 4 (blank lines count).
    std::vector<std::string> raw;
    {
        LineReader in(path);
        std::string line;
        while (raw.size() < 4 && in.next(line))
            raw.push_back(line);
    }
    if (raw.size() >= 2 && isFrequencyLine(raw[1]))
        p.firstFrequencyLine = 2;
    else if (raw.size() >= 4 && isFrequencyLine(raw[3]))
        p.firstFrequencyLine = 4;
    if (p.firstFrequencyLine) {
        p.source = FrequencySource::Trunker31;
        p.items = QStringList{"Trunker31 File"};
        return p;
    }
    p.source = FrequencySource::Text;
    const std::string first = raw.empty() ? std::string() : raw[0];
    p.delimiter = first.find('\t') != std::string::npos ? '\t' : ',';
    ro.plainSplit = false;
    ro.delimiter = p.delimiter;
    const DelimitedText text = readDelimitedText(path, ro);
    const QStringList row = text.rows.empty() ? QStringList{QString()} : text.rows.front().fields;
    p.header = looksLikeHeader(row, knownFrequencyColumns());
    for (int i = 0; i < row.size(); ++i) {
        const QString f = row[i].trimmed();
        p.items << (f.isEmpty() ? QString("%1 Blank").arg(i + 1) : p.header ? f : row[i].left(10));
    }
    p.listEnabled = row.size() > 1;
    return p;
}

namespace {

// One frequency record to be, checked before anything is written.
struct FrequencyRow {
    long line = 0;
    std::optional<std::string> text[FrequencyFieldCount]; // none: left as the new-record rules set it
    std::optional<double> frequency;
    std::optional<int> channel;
    std::optional<bool> control;
    long cut = 0; // values cut to fit (--truncate)
};

constexpr int kWidths[FrequencyFieldCount] = {20, 9, 5, 10, 80, 20};

// Turns source cells into a FrequencyRow. It refers to the caller's options and, through limits,
// to the caller's cut counter, so both must outlive it. pos is filled in after construction, with
// 0 for a field that has no column.
struct Reader {
    const FrequencyImportOptions& o;
    std::array<int, FrequencyFieldCount> pos{};
    TextLimits limits;

    std::string text(int field, const QString& value, long line) const {
        return tableValue(value, frequencyImportFields()[size_t(field)], kWidths[field], line, limits);
    }

    // The values of one row of a text file or DBF table (`cells` by position from 1).
    FrequencyRow row(const QStringList& cells, long line) const {
        FrequencyRow r;
        r.line = line;
        // The fixed value from the options is used only when the field has no column; a blank cell
        // in a mapped column is not filled from it.
        r.text[FISystem] = text(FISystem, pos[FISystem] ? cell(cells, pos[FISystem]) : o.system, line);
        r.text[FICallSign] =
            text(FICallSign, pos[FICallSign] ? cell(cells, pos[FICallSign]) : o.callSign, line);
        r.text[FILocation] =
            text(FILocation, pos[FILocation] ? cell(cells, pos[FILocation]) : o.location, line);
        if (pos[FINotes]) r.text[FINotes] = text(FINotes, cell(cells, pos[FINotes]), line);
        if (pos[FIFrequency]) {
            const QString v = cell(cells, pos[FIFrequency]);
            r.frequency = readDecimal(core::toTable(v.trimmed()));
            // A mapped frequency must be above 0 and below 10000, so a blank cell is refused here
            // as well.
            if (!r.frequency || *r.frequency <= 0 || *r.frequency >= 10000)
                throw RowRefusal{rowMessage(line, "Frequency", v, "is not a frequency in MHz")};
        }
        if (pos[FIChannel]) {
            const QString v = cell(cells, pos[FIChannel]).trimmed();
            // Unlike the frequency, a blank channel is allowed and leaves the field unset. The
            // limits -9999 and 99999 are the longest whole numbers of five characters, the width
            // given for Channel.
            if (!v.isEmpty()) {
                r.channel = tools::readWholeInteger(v.toStdString());
                if (!r.channel || *r.channel < -9999 || *r.channel > 99999)
                    throw RowRefusal{rowMessage(line, "Channel", v, "is not a whole number")};
            }
        }
        if (r.text[FISystem]->empty())
            throw RowRefusal{QString("Line %1, System: the frequency has no system; name one").arg(line)};
        return r;
    }
};

// Frequencies are kept to four decimals, so duplicates are found in that form.
std::string frequencyKey(const std::string& system, double mhz) {
    // Trailing spaces and letter case are dropped, so Metro and METRO with spaces after it give
    // one key. With 866.0125 that key is METRO, the separator and 8660125; the separator keeps the
    // end of a name apart from the digits.
    std::string s = system;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return upperText(s) + '\x1f' + std::to_string(tenThousandths(mhz));
}

// Writes just the values that are set. On an updated record the others keep what is stored; on an
// appended one they keep the new-record values.
void store(engine::Table& t, const FrequencyRow& r) {
    for (int i : {FISystem, FICallSign, FINotes, FILocation})
        if (r.text[i]) t.setString(frequencyImportFields()[size_t(i)], *r.text[i]);
    if (r.frequency) t.setFloat("Frequency", *r.frequency);
    if (r.channel) t.setInteger("Channel", *r.channel);
    if (r.control) t.setBool("Control", *r.control);
}

} // namespace

FrequencyImportResult ImportFrequencies(engine::Table& t, const QString& path,
                                        const FrequencyImportPreview& preview,
                                        const FrequencyImportOptions& given, core::Prompter& prompter) {
    FrequencyImportResult result;
    FrequencyImportOptions o = given;
    // Marks the result as failed and shows the text, but does not end the import: callers must
    // return after it. Added and updated go back to 0 since nothing was written, except in a dry
    // run, where they are the forecast.
    auto fail = [&](const QString& text) {
        result.failed = true;
        result.error = text;
        if (!o.run.dryRun) result.tally.added = result.tally.updated = 0;
        result.posted = 0;
        prompter.message(text, core::Prompter::Icon::Error);
    };
    Reader reader{o, {}, {o.run.truncate, &result.tally.cut}};
    std::vector<FrequencyRow> rows;
    try {
        if (preview.source == FrequencySource::Trunker31) {
            if (o.system.trimmed().isEmpty() || o.system == "***ALL***") {
                fail("Please enter a System name.");
                return result;
            }
            // Read once as text only to refuse a file that is none.
            const DelimitedText text = readDelimitedText(path, {o.run.encoding, '\n', true});
            if (!text.ok()) {
                fail(text.error);
                return result;
            }
            LineReader in(path);
            std::string line;
            while (in.next(line)) {
                if (in.lineNumber() < preview.firstFrequencyLine || line.empty()) continue;
                FrequencyRow r;
                r.line = in.lineNumber();
                r.text[FISystem] = reader.text(FISystem, o.system, r.line);
                // The frequency sits in up to eight characters from the fourth on: the letter c,
                // two spaces and 866.0125 give 866.0125. A line too short or with something else
                // there keeps its row, but without a frequency.
                const std::string column = line.size() > 3 ? line.substr(3, 8) : std::string();
                r.frequency = readDecimal(column);
                r.text[FINotes] = line.substr(0, 3);
                r.control = line.size() > 1 && line[1] == 'd';
                rows.push_back(std::move(r));
            }
        } else {
            QStringList header;
            std::vector<std::pair<long, QStringList>> cells;
            if (preview.source == FrequencySource::Dbf) {
                engine::Table source;
                source.setPath(path.toStdString());
                source.setReadOnly(true);
                source.open();
                for (const auto& f : source.fields())
                    header << core::fromTable(f.name);
                long n = 0;
                for (uint32_t rec : source.visibleRecords()) {
                    const uint8_t* data = source.recordData(long(rec));
                    QStringList values;
                    for (int i = 0; i < int(source.fields().size()); ++i) {
                        const engine::FieldDef& f = source.fields()[size_t(i)];
                        const std::string v = (f.type == 'N' || f.type == 'F')
                                                  ? shortestNumber(source.fieldText(i, data))
                                                  : source.fieldText(i, data);
                        values << core::fromTable(v);
                    }
                    cells.emplace_back(++n, values);
                }
            } else {
                DelimitedReadOptions ro;
                ro.encoding = o.run.encoding;
                ro.delimiter = preview.delimiter;
                const DelimitedText text = readDelimitedText(path, ro);
                if (!text.ok()) {
                    fail(text.error);
                    return result;
                }
                const QStringList first = text.rows.empty() ? QStringList() : text.rows.front().fields;
                // A column given by name needs a row of names to look in, so it makes the first
                // row the header whatever it looks like; the online preset does the same.
                const bool named = std::any_of(o.positions.begin(), o.positions.end(), isColumnName);
                const bool isHeader = !text.rows.empty() && (named || o.onlinePreset ||
                                                             looksLikeHeader(first, knownFrequencyColumns()));
                result.tally.headerUsed = isHeader;
                if (isHeader) header = first;
                for (size_t i = isHeader ? 1 : 0; i < text.rows.size(); ++i)
                    cells.emplace_back(text.rows[i].line, text.rows[i].fields);
            }
            if (o.onlinePreset) {
                if (header.isEmpty() || preview.source == FrequencySource::Dbf) {
                    fail("The file's first row does not name the columns of an online frequency list "
                         "(Frequency, Alpha Tag, Description, ...).");
                    return result;
                }
                // A position the user typed is kept; only blank ones are filled. columnNamed gives
                // 0 when no spelling matches, and the position then stays blank.
                auto put = [&](int field, const QStringList& spellings) {
                    if (o.positions[size_t(field)].trimmed().isEmpty())
                        if (const int p = columnNamed(header, spellings))
                            o.positions[size_t(field)] = QString::number(p);
                };
                put(FIFrequency, onlineFrequencySpellings());
                put(FINotes, {"Description"});
                put(FILocation, {"Alpha Tag"});
                if (o.positions[FIFrequency].isEmpty()) {
                    fail("The file's header row names no Frequency column.");
                    return result;
                }
            }
            // Runs after the preset so that the positions it filled in are resolved too. A
            // negative result is an error, and 0 means the field has no column.
            for (int i = 0; i < FrequencyFieldCount; ++i) {
                QString error;
                reader.pos[size_t(i)] =
                    resolveColumn(o.positions[size_t(i)], header, frequencyImportFields()[size_t(i)], &error);
                if (reader.pos[size_t(i)] < 0) {
                    fail(error);
                    return result;
                }
            }
            if (!reader.pos[FISystem] && (o.system.trimmed().isEmpty() || o.system == "***ALL***")) {
                fail("Please enter a System name.");
                return result;
            }
            const double lower = readDecimal(core::toTable(o.minText)).value_or(0);
            const double upper = readDecimal(core::toTable(o.maxText)).value_or(999.9999);
            double previous = 0;
            for (const auto& [line, values] : cells) {
                FrequencyRow r;
                try {
                    // The counter is shared by all rows, so the difference before and after gives
                    // the cuts of this row alone. r.cut is kept because the total is rebuilt later
                    // from the rows that are planned.
                    const long cutBefore = result.tally.cut;
                    r = reader.row(values, line);
                    r.cut = result.tally.cut - cutBefore;
                } catch (const RowRefusal& e) {
                    result.tally.refused << e.text;
                    continue;
                }
                const double value = reader.pos[FIFrequency] ? r.frequency.value_or(0) : previous;
                // Only the row directly before counts here: 866.0125 followed by 866.01250 is a
                // repeat, but with 867.5 between them it is not. Equal frequencies further apart
                // are left to the seen set below.
                const bool repeat = o.avoidDuplicates && tenThousandths(value) == tenThousandths(previous);
                const bool keep = !mutualAid(value) && tenThousandths(value) >= tenThousandths(lower) &&
                                  tenThousandths(value) <= tenThousandths(upper);
                // Set even for a row that is then left out, so the comparison is with the last row
                // converted, not the last one kept.
                previous = value;
                if (!keep)
                    ++result.tally.leftOut;
                else if (repeat)
                    ++result.tally.duplicates;
                else
                    rows.push_back(std::move(r));
            }
        }
    } catch (const RowRefusal& e) {
        result.tally.refused << e.text;
    } catch (const engine::EngineError& e) {
        fail(core::fromTable(e.what()));
        return result;
    }

    // Duplicates: the System and Frequency stored already, or met earlier in the file.
    std::unordered_map<std::string, long> stored;
    {
        const RecordReader f(t, {"System", "Frequency"});
        for (uint32_t recno : allRecordsInOrder(t)) {
            const uint8_t* rec = t.recordData(long(recno));
            // emplace does not replace, so when several stored records share a key, the first in
            // order is the one an update goes to. Records without a readable frequency are not
            // indexed.
            if (const auto v = readDecimal(f.text(rec, 1)))
                stored.emplace(frequencyKey(f.text(rec, 0), *v), long(recno));
        }
    }
    std::unordered_set<std::string> seen;
    // Pairs a row with its target record number, 0 meaning a new record. The pointers go into
    // rows, so rows must not change size from here on.
    std::vector<std::pair<const FrequencyRow*, long>> plan;
    result.tally.cut = 0; // only what is stored counts
    for (const FrequencyRow& r : rows) {
        if (r.frequency) {
            const std::string key = frequencyKey(*r.text[FISystem], *r.frequency);
            // The first row with a key wins, also when updating: a second row with the same system
            // and frequency is counted as a duplicate and does not overwrite the first.
            if (!seen.insert(key).second) {
                ++result.tally.duplicates;
                continue;
            }
            const auto found = stored.find(key);
            if (found != stored.end()) {
                if (!o.run.update) {
                    ++result.tally.duplicates;
                    continue;
                }
                plan.emplace_back(&r, found->second);
                ++result.tally.updated;
                result.tally.cut += r.cut;
                continue;
            }
        }
        plan.emplace_back(&r, 0);
        ++result.tally.added;
        result.tally.cut += r.cut;
    }
    // One refused row stops the whole import unless keepGoing is set, in a dry run as well.
    if (!result.tally.refused.isEmpty() && !o.run.keepGoing) {
        const long count = long(result.tally.refused.size());
        fail(result.tally.refused.front() +
             (count > 1 ? QString("\n(%1 rows refused in all.)").arg(count) : QString()) +
             "\nNothing was imported.");
        return result;
    }
    // A dry run ends here with the planned counts in the tally. An empty plan ends here too, so
    // beforeChange is not called when there is nothing to write.
    if (o.run.dryRun || plan.empty()) return result;
    if (o.run.beforeChange) {
        QString why;
        if (!o.run.beforeChange(&why)) {
            fail(why);
            return result;
        }
    }
    t.beginBatch(); // the index file is written once at the end; a failure takes everything back
    try {
        for (const auto& [r, recno] : plan) {
            if (recno) {
                t.GoTo(recno);
                t.Edit();
            } else {
                t.Append();
            }
            store(t, *r);
            if (t.Post()) {
                ++result.posted;
            } else { // the table's own rules said no (a mutual-aid frequency the user declined)
                t.Cancel();
                // The plan was counted in advance, so a declined record is taken off the counter
                // it was planned under and moved to left out.
                --(recno ? result.tally.updated : result.tally.added);
                ++result.tally.leftOut;
            }
        }
        t.endBatch();
    } catch (const engine::EngineError& e) {
        // An exception can come between Edit or Append and Post, so the open record is dropped
        // before the batch is rolled back. fail() then resets posted, added and updated to 0.
        if (t.state() != engine::Table::State::Browse) t.Cancel();
        t.rollbackBatch();
        fail(core::fromTable(e.what()) + "\nNothing was imported.");
    }
    return result;
}

} // namespace qv::exchange

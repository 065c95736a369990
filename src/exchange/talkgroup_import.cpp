/*
 * Turns a delimited text file into talkgroup records in two passes. The first converts and checks
 * the rows without changing the table, and a plan is drawn up from their keys: which rows to add,
 * which stored records to replace and which rows to skip as duplicates. The second reads the
 * planned rows again and stores them in one batch, which is rolled back on a refusal, an engine
 * error or a cancel. Columns are settled before any row is converted, from typed positions, header
 * names or a preset. The preview shares the file reader and the header test with the import.
 */
#include "exchange/talkgroup_import.h"

#include "core/mass_change.h"
#include "core/talkgroup_rules.h"
#include "core/text_codec.h"
#include "engine/table.h"
#include "engine/value_text.h"
#include "exchange/field_text.h"
#include "exchange/split_field.h"
#include "tools/talkgroup_id.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace qv::exchange {

// The entries stand in the order of ImportField, because the enum value is used as the index here,
// in the options' positions and in a row's values. A field added to one list needs the same place
// in the other.
const std::array<ImportFieldInfo, ImportFieldCount>& importFields() {
    // Date takes ten characters, not the eight of its field, so that a four-digit year (as the
    // comma-delimited export writes it) is read whole instead of becoming a different year.
    static const std::array<ImportFieldInfo, ImportFieldCount> f = {{{"System", 20},
                                                                     {"Talkgroup", 11},
                                                                     {"CH_Name", 16},
                                                                     {"User", 20},
                                                                     {"Class", 20},
                                                                     {"Service", 44},
                                                                     {"Notes", 80},
                                                                     {"Bank", 4},
                                                                     {"Channel", 5},
                                                                     {"Lockout", 1},
                                                                     {"Date", 10},
                                                                     {"CustomTXT", 20},
                                                                     {"CustomNum", 9},
                                                                     {"CustomLog", 1}}};
    return f;
}

int importFieldByName(const QString& name) {
    for (int i = 0; i < ImportFieldCount; ++i)
        if (name.compare(importFields()[size_t(i)].name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

namespace {

// Names a header row may give the talkgroup fields: the fields themselves, the comma-delimited
// export's own header, and the online databases' columns.
const QStringList& knownColumns() {
    // Built once on first use. The list serves only to recognise a header row; presetPositions
    // decides which column fills which field.
    static const QStringList names = [] {
        QStringList n;
        for (const auto& f : importFields())
            n << f.name;
        n << "TalkgroupS"
          << "Hex"
          << "Decimal"
          << "Alpha Tag"
          << "Mode"
          << "Description"
          << "Tag"
          << "Category";
        return n;
    }();
    return names;
}

DelimitedReadOptions readOptions(TalkgroupPreset preset, TextEncoding encoding) {
    DelimitedReadOptions r;
    r.encoding = encoding;
    // Group files keep their quotes and get the plain split, because grpName puts the pieces of a
    // name together again and strips the quotes itself.
    r.plainSplit = r.keepQuotes = preset == TalkgroupPreset::Grp;
    return r;
}

} // namespace

bool talkgroupPresetByName(const QString& name, TalkgroupPreset& preset) {
    if (name == "online-talkgroups") {
        preset = TalkgroupPreset::OnlineTalkgroups;
        return true;
    }
    if (name == "grp") {
        preset = TalkgroupPreset::Grp;
        return true;
    }
    return false;
}

ImportPreview previewImportFile(const QString& path, TextEncoding encoding) {
    ImportPreview p;
    DelimitedReadOptions ro = readOptions(
        isGrpFileName(QFileInfo(path).fileName()) ? TalkgroupPreset::Grp : TalkgroupPreset::None, encoding);
    const DelimitedText text = readDelimitedText(path, ro);
    if (!text.ok()) {
        p.error = text.error;
        return p;
    }
    p.read = true;
    p.delimiter = text.delimiter;
    p.encoding = text.encoding;
    // An empty file is shown as one empty field, so the window gets the single item 1 Blank and a
    // disabled list.
    const QStringList first = text.rows.empty() ? QStringList{QString()} : text.rows.front().fields;
    p.header = looksLikeHeader(first, knownColumns());
    for (int i = 0; i < first.size(); ++i) {
        const QString f = first[i].trimmed();
        // A header name is shown whole, a data value by its first ten characters. A third field of
        // blanks only becomes 3 Blank.
        p.items << (f.isEmpty() ? QString("%1 Blank").arg(i + 1) : p.header ? f : first[i].left(10));
    }
    p.listEnabled = first.size() > 1;
    return p;
}

bool isGrpFileName(const QString& fileName) {
    // 1234grp.txt passes: eleven characters, with grp at offset 4. The extension itself is not
    // compared.
    return fileName.size() == 11 && fileName.mid(4, 3).compare("GRP", Qt::CaseInsensitive) == 0;
}

void applyGrpPreset(TalkgroupImportOptions& o) {
    o.positions[ITalkgroup] = "1";
    // Position 4 also switches on grpName in RowReader::read; with another position the name is
    // read as an ordinary cell.
    o.positions[IChName] = "4";
    o.fromHex = true;
    o.preset = TalkgroupPreset::Grp;
}

namespace {

// Any other text, an empty cell included, means false; a flag never causes a row to be refused.
bool flagValue(const QString& v) {
    // "Y" as the import has always read it, and "1" as the comma-delimited export writes it.
    const QString t = v.trimmed();
    return t.compare("Y", Qt::CaseInsensitive) == 0 || t == "1" || t.compare("T", Qt::CaseInsensitive) == 0;
}

// The values of one row, converted and checked before anything is appended.
struct RowValues {
    long line = 0;
    std::array<std::optional<std::string>, ImportFieldCount> text; // none: field left alone
    // Without a column, lockout stays unset and store leaves the field alone. customLog is set
    // either way, since it falls back to the customCheck option.
    std::optional<bool> lockout, customLog;
    std::string key; // System and Talkgroup, for finding duplicates
    long cut = 0;    // values cut to fit (--truncate)
};

// A group file's name: the fourth value to the one before last (a name may hold commas), without
// its quotes, the decimal ID in brackets that the export adds, and the padding blanks.
QString grpName(const QStringList& fields) {
    QString name = fields.size() >= 5 ? fields.mid(3, fields.size() - 4).join(',') : cell(fields, 4);
    name = name.trimmed();
    if (name.startsWith('"')) name.remove(0, 1);
    if (name.endsWith('"')) name.chop(1);
    // Anchored to the end, so the closing quote has to be gone before this is applied. Brackets
    // that hold anything but a number, such as (East), stay part of the name.
    static const QRegularExpression decimalId(R"(\(\s*-?\d+\)\s*$)");
    name.remove(decimalId);
    while (name.endsWith(' '))
        name.chop(1);
    return name;
}

// Stored records and file rows both get their key here, so the two compare alike. System is
// compared without regard to case, Talkgroup as it stands, both without surrounding blanks. The
// separator keeps system 1 with talkgroup 23 apart from system 12 with talkgroup 3.
std::string upperKey(const std::string& system, const std::string& talkgroup) {
    auto trim = [](const std::string& s) {
        const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
        return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
    };
    return upperText(trim(system)) + '\x1f' + trim(talkgroup);
}

// Converts one row at a time and throws RowRefusal for a value that cannot be stored; the table is
// consulted for its field definitions but not changed. Options, positions and table are held by
// reference and must outlive the reader. Both passes of the import use it, each with its own
// counter for cut values.
class RowReader {
  public:
    RowReader(const TalkgroupImportOptions& o, const std::array<int, ImportFieldCount>& pos,
              const engine::Table& t, long* cut)
        : o_(o), pos_(pos), t_(t), limits_{o.run.truncate, cut} {}

    RowValues read(const TextRow& row) const {
        RowValues v;
        v.line = row.line;
        for (int i = 0; i < ImportFieldCount; ++i) {
            const char* name = importFields()[size_t(i)].name;
            if (pos_[size_t(i)] == 0) {
                // Only System, User and Class have a fixed value to fall back on. Other text
                // fields without a column stay unset, so an update keeps what the record holds in
                // them.
                const QString* fixed = i == ISystem  ? &o_.system
                                       : i == IUser  ? &o_.user
                                       : i == IClass ? &o_.cls
                                                     : nullptr;
                if (fixed) v.text[size_t(i)] = tableValue(*fixed, name, width(name), row.line, limits_);
                if (i == ICustomLog) v.customLog = o_.customCheck;
                continue;
            }
            const QString value = o_.preset == TalkgroupPreset::Grp && i == IChName && pos_[size_t(i)] == 4
                                      ? grpName(row.fields)
                                      : cell(row.fields, pos_[size_t(i)]);
            v.text[size_t(i)] = convert(i, value, row.line, v);
        }
        // Built from the converted values, not the file's text: a hexadecimal 1F has become 31 by
        // now and so meets a stored 31.
        v.key = upperKey(v.text[ISystem].value_or(std::string()), v.text[ITalkgroup].value_or(std::string()));
        return v;
    }

  private:
    // The limit comes from the open table's own field, not from importFields(). 0 means that the
    // table has no such field.
    int width(const char* name) const {
        const int index = t_.fieldIndex(name);
        return index < 0 ? 0 : int(t_.fields()[size_t(index)].width);
    }

    // Tries the engine's own conversion on a scratch buffer, so a value the engine would reject is
    // refused while the table is still untouched. The buffer reaches to the end of the field
    // because the value is written at the field's offset in the record. A field the table lacks
    // passes unchecked.
    void check(const char* name, const std::string& value, long line, const QString& shown,
               const QString& why) const {
        const int index = t_.fieldIndex(name);
        if (index < 0) return;
        const engine::FieldDef& f = t_.fields()[size_t(index)];
        std::vector<uint8_t> scratch(size_t(f.offset) + f.width);
        try {
            engine::setValueText(f, scratch.data() + f.offset, value);
        } catch (const engine::EngineError&) {
            throw RowRefusal{rowMessage(line, name, shown, why)};
        }
    }

    // Returns the text that store will write. The two flags go straight into `v` instead and
    // return none.
    std::optional<std::string> convert(int i, const QString& value, long line, RowValues& v) const {
        const char* name = importFields()[size_t(i)].name;
        const QString trimmed = value.trimmed();
        switch (i) {
        case ITalkgroup: {
            if (trimmed.isEmpty())
                throw RowRefusal{rowMessage(line, name, value, "is empty; a talkgroup needs its ID")};
            if (o_.fromHex) {
                const std::string hex = trimmed.toStdString();
                // Eight significant digits are 32 bits, so FFFFFFFF is the largest ID taken. The
                // number is then stored in decimal: 1F becomes 31.
                if (!tools::onlyHexDigits(hex) || tools::significantHexDigits(hex) > 8)
                    throw RowRefusal{rowMessage(line, name, value, "is not a hexadecimal number")};
                return std::to_string(tools::HexToValue(hex));
            }
            return tableValue(trimmed, name, width(name), line, limits_);
        }
        case IChannel: {
            // An empty cell gives an empty string, not none: store then still writes the field,
            // where none would leave an updated record with its old channel.
            if (trimmed.isEmpty()) return std::string();
            const auto n = tools::readWholeInteger(trimmed.toStdString());
            if (!n) throw RowRefusal{rowMessage(line, name, value, "is not a whole number")};
            // It is the number written out again that has to fit the field, not the text as typed
            // in the file.
            const std::string text = std::to_string(*n);
            check(name, text, line, value, QString("does not fit the field (%1 digits)").arg(width(name)));
            return text;
        }
        case ICustomNum: {
            if (trimmed.isEmpty()) return std::string();
            bool ok = false;
            trimmed.toDouble(&ok);
            if (!ok || trimmed.contains(QRegularExpression("[^0-9+\\-.eE]")))
                throw RowRefusal{rowMessage(line, name, value, "is not a decimal number")};
            const std::string text = trimmed.toStdString();
            check(name, text, line, value,
                  QString("does not fit the field (%1 characters)").arg(width(name)));
            return text;
        }
        case IDate: {
            if (trimmed.isEmpty()) return std::string();
            // The year is expanded before the check, so the text that was checked is the same one
            // that gets stored.
            const std::string text = core::toTable(core::expandTwoDigitYear(trimmed));
            check(name, text, line, value, "is not a valid date (month/day/year)");
            return text;
        }
        case ILockout:
            v.lockout = flagValue(value);
            return std::nullopt;
        case ICustomLog:
            v.customLog = flagValue(value);
            return std::nullopt;
        default:
            return tableValue(value, name, width(name), line, limits_, i == INotes);
        }
    }

    const TalkgroupImportOptions& o_;
    const std::array<int, ImportFieldCount>& pos_;
    const engine::Table& t_;
    TextLimits limits_;
};

// Needs a record opened by Append or Edit, and leaves Post to the caller. Values that are unset
// are skipped, so the record keeps what it has there.
void store(engine::Table& t, const RowValues& v) {
    for (int i = 0; i < ImportFieldCount; ++i)
        if (v.text[size_t(i)]) t.setString(importFields()[size_t(i)].name, *v.text[size_t(i)]);
    if (v.lockout) t.setBool("Lockout", *v.lockout);
    if (v.customLog) t.setBool("CustomLog", *v.customLog);
}

// Fills positions the options leave empty from the preset's columns, or from a header row that
// names the fields.
QString presetPositions(TalkgroupImportOptions& o, const QStringList& header, bool header_) {
    // A position the user typed wins over the header. The result is true only when this call
    // filled the field, which the choice between Decimal and Hex relies on.
    auto put = [&](int field, const QStringList& spellings) {
        if (!o.positions[size_t(field)].trimmed().isEmpty()) return false;
        if (const int p = columnNamed(header, spellings)) {
            o.positions[size_t(field)] = QString::number(p);
            return true;
        }
        return false;
    };
    if (o.preset == TalkgroupPreset::OnlineTalkgroups) {
        if (!header_)
            return "The file's first row does not name the columns of the online-talkgroups layout "
                   "(Decimal, Hex, Alpha Tag, Mode, Description, Tag, Category).";
        // Hex is tried only when Decimal filled nothing, and fromHex is set only when Hex did.
        // With a typed talkgroup position both calls return false, and fromHex stays as the user
        // gave it.
        if (!put(ITalkgroup, {"Decimal"}) && put(ITalkgroup, {"Hex"})) o.fromHex = true;
        put(IChName, {"Alpha Tag"});
        put(IService, {"Description"});
        put(IClass, {"Tag"});
        put(IUser, {"Category"});
        put(ICustomTxt, {"Mode"});
        if (o.positions[ITalkgroup].isEmpty())
            return "The file's header row names neither a Decimal nor a Hex column.";
        return {};
    }
    // Matching header names to fields is all or nothing: a single typed position turns it off, so
    // no column is imported that the user did not ask for.
    const bool nothingMapped = std::all_of(o.positions.begin(), o.positions.end(),
                                           [](const QString& p) { return p.trimmed().isEmpty(); });
    if (nothingMapped && header_)
        for (int i = 0; i < ImportFieldCount; ++i)
            put(i, {importFields()[size_t(i)].name});
    return {};
}

} // namespace

ImportResult ImportTalkgroups(engine::Table& t, core::TalkgroupRules* rules, const QString& path,
                              const TalkgroupImportOptions& given, core::Prompter& prompter) {
    ImportResult r;
    auto fail = [&](long line, const QString& text) {
        r.failed = true;
        r.line = line;
        r.error = text;
        prompter.hideStatus();
        prompter.message(r.error, core::Prompter::Icon::Error);
    };
    TalkgroupImportOptions o = given;
    const DelimitedText text = readDelimitedText(path, readOptions(o.preset, o.run.encoding));
    if (!text.ok()) {
        fail(0, text.error);
        return r;
    }
    const QStringList first = text.rows.empty() ? QStringList() : text.rows.front().fields;
    const bool named = std::any_of(o.positions.begin(), o.positions.end(), isColumnName);
    // The first row counts as a header when the options say so, when a typed column name has to be
    // looked up in it, or when the online preset needs its names. Otherwise its content decides,
    // except in a group file, whose first row is then taken as data.
    const bool header =
        !text.rows.empty() && (o.skipHeader || named || o.preset == TalkgroupPreset::OnlineTalkgroups ||
                               (o.preset != TalkgroupPreset::Grp && looksLikeHeader(first, knownColumns())));
    r.tally.headerUsed = header;
    if (const QString why = presetPositions(o, header ? first : QStringList(), header); !why.isEmpty()) {
        fail(0, why);
        return r;
    }
    std::array<int, ImportFieldCount> pos{};
    for (int i = 0; i < ImportFieldCount; ++i) {
        QString error;
        // A result of 0 means that the field has no column; a negative one is an error, described
        // in `error`. Without a header the list of names is empty.
        pos[size_t(i)] = resolveColumn(o.positions[size_t(i)], header ? first : QStringList(),
                                       importFields()[size_t(i)].name, &error);
        if (pos[size_t(i)] < 0) {
            fail(0, error);
            return r;
        }
    }
    if (std::all_of(pos.begin(), pos.end(), [](int p) { return p == 0; })) {
        fail(0, "No field is given a column: give positions or column names (the file's header row "
                "can name them).");
        return r;
    }

    // Every row is read and checked before the table is touched.
    const RowReader reader(o, pos, t, &r.tally.cut);
    // Only what the plan needs is kept of each row; the values are read again as they are stored,
    // which costs less than holding a hundred thousand rows of them.
    struct Checked {
        size_t row;
        std::string key;
        long cut;
    };
    std::vector<Checked> rows;
    rows.reserve(text.rows.size());
    for (size_t i = header ? 1 : 0; i < text.rows.size(); ++i) {
        try {
            // The counter runs on over all rows, so the difference is this row's share: 3 before
            // and 5 after give 2. It is kept per row because a duplicate dropped later must not
            // count.
            const long cutBefore = r.tally.cut;
            RowValues v = reader.read(text.rows[i]);
            rows.push_back({i, std::move(v.key), r.tally.cut - cutBefore});
        } catch (const RowRefusal& e) {
            // Reading goes on after a refusal so that all refused rows can be reported; only the
            // first one's line number is kept.
            if (r.tally.refused.isEmpty()) r.line = text.rows[i].line;
            r.tally.refused << e.text;
        }
    }

    // Duplicates: a System and Talkgroup stored already, or met earlier in the file.
    std::unordered_map<std::string, long> stored;
    {
        const RecordReader f(t, {"System", "Talkgroup"});
        for (uint32_t recno : allRecordsInOrder(t)) {
            const uint8_t* rec = t.recordData(long(recno));
            // emplace keeps the first record for a key. If the table holds the same System and
            // Talkgroup twice, that first record is the one an update replaces.
            stored.emplace(upperKey(f.text(rec, 0), f.text(rec, 1)), long(recno));
        }
    }
    std::unordered_set<std::string> seen;
    std::vector<std::pair<size_t, long>> plan; // row, stored record to replace (0: add)
    r.tally.cut = 0;                           // only what is stored counts
    for (const Checked& c : rows) {
        // The first row with a key wins over later ones in the file, even with update on. Refused
        // rows never got into `rows`, so they do not block a later valid row with the same key.
        if (!seen.insert(c.key).second) {
            ++r.tally.duplicates;
            continue;
        }
        const auto found = stored.find(c.key);
        if (found != stored.end() && !o.run.update) {
            ++r.tally.duplicates;
            continue;
        }
        plan.emplace_back(c.row, found == stored.end() ? 0 : found->second);
        ++(found == stored.end() ? r.tally.added : r.tally.updated);
        r.tally.cut += c.cut;
    }
    rows = {};
    seen = {};

    // Judged after the plan is made, not right after reading, so that a dry run can report its
    // counts along with the refusals.
    if (!r.tally.refused.isEmpty() && !o.run.keepGoing) {
        const long count = long(r.tally.refused.size());
        const QString text = r.tally.refused.front() +
                             (count > 1 ? QString("\n(%1 rows refused in all.)").arg(count) : QString()) +
                             "\nNothing was imported.";
        if (!o.run.dryRun) r.tally.added = r.tally.updated = 0; // a dry run tells what else it found
        fail(r.line, text);
        return r;
    }
    // A dry run ends here with the tally of what would be stored, and `posted` still 0.
    if (o.run.dryRun || plan.empty()) return r;
    // The caller's hook runs as the last step before the table changes, and can still stop the
    // import. It is not called for a dry run or when there is nothing to store.
    if (o.run.beforeChange) {
        QString why;
        if (!o.run.beforeChange(&why)) {
            r.tally.added = r.tally.updated = 0;
            fail(0, why);
            return r;
        }
    }

    // The earlier value is put back at the end, so an import started while the flag was already
    // set does not clear it. A return added between here and there would leave the flag on.
    const bool wasImporting = rules ? rules->importRunning : false;
    if (rules) rules->importRunning = true;
    prompter.setProgressRange(0, int(plan.size()));
    prompter.setProgress(0);
    prompter.showStatus("Importing...");
    t.beginBatch(); // the index file is written once at the end; a failure takes everything back
    try {
        long done = 0, cutAgain = 0;
        // A counter of its own, because the tally already holds the cuts of the planned rows and
        // this second reading would count them twice.
        const RowReader again(o, pos, t, &cutAgain);
        for (const auto& [row, recno] : plan) {
            const RowValues v = again.read(text.rows[row]);
            // 0 stands for a new record; any other number is the stored record whose fields are
            // overwritten.
            if (recno) {
                t.GoTo(recno);
                t.Edit();
            } else {
                t.Append();
            }
            store(t, v);
            if (!t.Post()) {
                // The open record has to be given up before the batch is rolled back in the
                // handler below.
                t.Cancel();
                throw RowRefusal{QString("Line %1: the record was not accepted.").arg(v.line)};
            }
            ++r.posted;
            // The bar moves at every 64th record (64, 128 and so on), while events are handled
            // after each one, so Cancel takes effect at the next record.
            if ((++done & 63) == 0) prompter.setProgress(int(done));
            prompter.processEvents();
            // Also asked after the last record, so a late Cancel still takes back the whole
            // import.
            if (prompter.cancelRequested()) {
                r.cancelled = true;
                break;
            }
        }
        if (r.cancelled)
            t.rollbackBatch();
        else
            t.endBatch();
    } catch (const RowRefusal& e) {
        // A refusal comes either from reading, before a record is opened, or after the Cancel
        // above, so no record is open here.
        t.rollbackBatch();
        r.posted = 0;
        fail(0, e.text + "\nNothing was imported.");
    } catch (const engine::EngineError& e) {
        // An engine error can strike in the middle of an Append or Edit, which must be left before
        // the rollback.
        if (t.state() != engine::Table::State::Browse) t.Cancel();
        t.rollbackBatch();
        r.posted = 0;
        fail(0, core::fromTable(e.what()) + "\nNothing was imported.");
    }
    // A cancel is no failure: it shows no message, but the counts go back to 0 because the batch
    // was rolled back.
    if (r.cancelled) {
        r.posted = 0;
        r.tally.added = r.tally.updated = 0;
    }
    if (r.failed) r.tally.added = r.tally.updated = 0;
    if (!r.failed) prompter.hideStatus();
    if (rules) rules->importRunning = wasImporting;
    return r;
}

} // namespace qv::exchange

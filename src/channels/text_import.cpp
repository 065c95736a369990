/*
 * Imports channel rows from a comma-separated text file into the bank table. importTextFile finds
 * the column for each field, has RowReader convert and check the rows, sorts out duplicates into a
 * plan, and then stores the plan in one batch. The table is not changed until the checks are over,
 * so a refused file leaves it as it was. splitField and headerFieldEntries work on a raw line,
 * apart from that path, while the tone and mode parsers serve the online list preset.
 */
#include "channels/text_import.h"

#include "channels/channel_values.h"
#include "core/prompter.h"
#include "core/text_codec.h"
#include "engine/table.h"
#include "engine/value_text.h"

#include "exchange/delimited_text.h"
#include "exchange/frequency_import.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace qv::channels {

namespace {
struct FieldInfo {
    const char* field;
    int width; // characters taken
    bool number;
};
// Indexed by ImportField, so the entries must stand in the order of that enum. The names are the
// table's field names and also appear in the refusal messages.
constexpr FieldInfo kFields[kImportFieldCount] = {
    {"Channel", 4, true},    {"Frequency", 15, true}, {"Mode", 3, false},      {"Tone", 10, true},
    {"Trunked", 1, false},   {"User", 20, false},     {"Class", 20, false},    {"Service", 44, false},
    {"AlphaTag", 20, false}, {"ChannelLO", 1, false}, {"Delay", 1, false},     {"StepSize", 15, true},
    {"Tape", 1, false},      {"BeepAlert", 1, false}, {"Attenuate", 1, false}, {"CustomLog", 1, false},
};

} // namespace

const char* importFieldName(ImportField f) {
    return kFields[f].field;
}

// k counts from 1; a k below 1 or past the last field gives an empty result. The outer quotes go
// before the cut to width, so they do not use up characters: field 2 of 1,"FM",3 is FM.
QByteArray splitField(const QByteArray& line, int k, int width) {
    if (k < 1) return {};
    qsizetype start = 0;
    for (int i = 1; i < k; ++i) {
        const qsizetype comma = line.indexOf(',', start);
        if (comma < 0) return {};
        start = comma + 1;
    }
    qsizetype end = line.indexOf(',', start);
    QByteArray field = line.mid(start, end < 0 ? -1 : end - start);
    if (field.size() > 2 && field.contains('"')) field = field.mid(1, field.size() - 2);
    return field.left(width);
}

QStringList headerFieldEntries(const QByteArray& firstLine) {
    QStringList out;
    const int count = int(firstLine.count(',')) + 1;
    for (int k = 1; k <= count; ++k) {
        const QByteArray f = splitField(firstLine, k, 10);
        // An empty column still gets an entry, so list positions match column numbers:
        // "Freq,,Mode" gives Freq, 2 Blank, Mode.
        out << (f.isEmpty() ? QString::number(k) + " Blank" : core::fromTable(f.toStdString()));
    }
    return out;
}

// Looks at the first character alone: "Yes" and "true" are true, while an empty cell, "No" and "1"
// are false.
bool importLogical(const QByteArray& field) {
    if (field.isEmpty()) return false;
    const char c = field[0];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't';
}

// Returns 0 for no tone and nullopt for text that is no known tone, so callers must keep the two
// apart.
std::optional<double> toneValueFromText(const QString& text) {
    const QString t = text.trimmed().toUpper();
    if (t.isEmpty() || t == "CSQ" || t == "NONE") return 0.0;
    const auto listed = [](double v) -> std::optional<double> {
        // Position 0 is the empty entry, so a real tone has to be found above it.
        if (toneList().indexOf(toneDisplay(v)) > 0) return v;
        return std::nullopt;
    };
    static const QRegularExpression dcs(R"(^(?:(?:DPL|DCS)\s*)?D?(\d{3})\s*[NI]?(?:\s*(?:DPL|DCS))?$)");
    static const QRegularExpression pl(R"(^(?:(?:PL|CTCSS)\s*)?(\d{2,3}(?:\.\d+)?)(?:\s*(?:PL|HZ|CTCSS))?$)");
    // A three-digit code is DCS when it says so or has the leading zero tones never have.
    const bool dcsMarked = t.contains("DPL") || t.contains("DCS") || t.startsWith('D');
    // The DCS form is tried first. "DPL 023" and "023" both give 23, but an unmarked "100" goes on
    // to the tone pattern below and gives 100.0.
    if (const auto m = dcs.match(t); m.hasMatch() && (dcsMarked || m.captured(1).startsWith('0')))
        return listed(m.captured(1).toInt());
    if (const auto m = pl.match(t); m.hasMatch()) return listed(m.captured(1).toDouble());
    return std::nullopt;
}

// Case and spaces do not count, so "fm narrow" is NFM. FMN is also read as NFM here, although
// modeList has an FMN entry of its own. Unknown text gives an empty result, which convert turns
// into a refusal.
QString modeFromText(const QString& text) {
    const QString t = text.trimmed().toUpper().remove(' ');
    if (t == "FM" || t == "FMW" || t == "FMWIDE") return "FM";
    if (t == "NFM" || t == "FMN" || t == "FMNARROW" || t == "NBFM" || t == "NARROWFM") return "NFM";
    if (t == "AM" || t == "AMN") return "AM";
    if (t == "WFM" || t == "WBFM" || t == "FMB" || t == "WIDEFM" || t == "BFM") return "WFM";
    return {};
}

namespace {

// A slot stays unset when the file has no column for its field. That is how the storing step tells
// an absent column, which leaves a field alone or takes the option's value, from an empty cell,
// which is stored as empty.
struct ChannelRow {
    long line = 0;
    int channel = 0;
    std::array<std::optional<std::string>, kImportFieldCount> text; // numbers and text as stored
    std::array<std::optional<bool>, kImportFieldCount> flag;
    long cut = 0; // values cut to fit (--truncate)
};

// Has to name the logical fields of kFields: read sends these to importLogical and the others to
// convert as text.
bool isFlag(ImportField f) {
    return f == ImportTrunked || f == ImportLockOut || f == ImportDelay || f == ImportRecord ||
           f == ImportBeepAlert || f == ImportAttenuate || f == ImportCustomLog;
}

// Turns one text row into a ChannelRow or throws RowRefusal. It keeps references to the options,
// the column positions and the table, so these must outlive it, and adds to the caller's count of
// cut values through the pointer in limits_.
class RowReader {
  public:
    RowReader(const TextImportOptions& o, const std::array<int, kImportFieldCount>& pos,
              const engine::Table& t, long* cut)
        : o_(o), pos_(pos), t_(t), limits_{o.run.truncate, cut} {}

    ChannelRow read(const exchange::TextRow& row, int number) const {
        ChannelRow r;
        r.line = row.line;
        for (int i = 0; i < kImportFieldCount; ++i) {
            const auto f = ImportField(i);
            // Position 0 means the file has no such column.
            if (!pos_[f]) continue;
            const QString value = exchange::cell(row.fields, pos_[f]);
            if (isFlag(f))
                r.flag[f] = importLogical(value.toLatin1());
            else
                r.text[f] = convert(f, value, row.line);
        }
        if (pos_[ImportChannel]) {
            // The conversion cannot meet bad text: number has already refused an empty, negative
            // or fractional channel by throwing.
            r.channel = int(std::stol(*r.text[ImportChannel]));
        } else {
            r.channel = number;
            // The running number is stored as text too, so the later loop writes the Channel field
            // the same way in both cases.
            r.text[ImportChannel] = std::to_string(number);
        }
        return r;
    }

  private:
    int width(const char* name) const {
        const int index = t_.fieldIndex(name);
        return index < 0 ? 0 : int(t_.fields()[size_t(index)].width);
    }

    // Checks a number and returns its trimmed text unchanged, so the table receives the digits as
    // the file had them. An empty value is refused unless mayBeEmpty is set, which holds for tones
    // and step sizes.
    std::string number(ImportField f, const QString& value, long line, bool mayBeEmpty) const {
        const char* name = kFields[f].field;
        const QString v = value.trimmed();
        if (v.isEmpty()) {
            if (mayBeEmpty) return {};
            throw exchange::RowRefusal{exchange::rowMessage(line, name, value, "is empty")};
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (f == ImportChannel) {
            // Parsed again as an integer, which replaces ok: "12.5" is a number but no channel.
            const int n = v.toInt(&ok);
            if (!ok || n < 0)
                throw exchange::RowRefusal{exchange::rowMessage(line, name, value, "is not a whole number")};
        } else if (!ok || d < 0) {
            throw exchange::RowRefusal{exchange::rowMessage(line, name, value, "is not a number")};
        }
        const std::string text = v.toStdString();
        const int index = t_.fieldIndex(name);
        if (index >= 0) {
            const engine::FieldDef& fd = t_.fields()[size_t(index)];
            // Trial write into a throwaway record, so that a value too wide for its field is
            // refused now and not in the middle of the batch. The buffer reaches just to the end
            // of this field: offset 5 and width 9 need 14 bytes.
            std::vector<uint8_t> scratch(size_t(fd.offset) + fd.width);
            try {
                engine::setValueText(fd, scratch.data() + fd.offset, text);
            } catch (const engine::EngineError&) {
                throw exchange::RowRefusal{exchange::rowMessage(
                    line, name, value, QString("does not fit the field (%1 characters)").arg(fd.width))};
            }
        }
        return text;
    }

    std::string convert(ImportField f, const QString& value, long line) const {
        switch (f) {
        case ImportChannel:
            return number(f, value, line, false);
        case ImportFrequency:
            return number(f, value, line, false);
        case ImportStepSize:
            return number(f, value, line, true);
        case ImportTone: {
            // Tones are matched against the tone list under the online preset; otherwise any
            // number that is not negative and fits the field passes.
            if (!o_.onlinePreset) return number(f, value, line, true);
            const auto tone = toneValueFromText(value);
            if (!tone)
                throw exchange::RowRefusal{exchange::rowMessage(
                    line, "Tone", value, "is no CTCSS tone or DCS code the scanners know")};
            // No tone is stored as an empty field, and a code in the list's own form: "DPL 023"
            // becomes "23.0".
            return *tone == 0 ? std::string() : toneDisplay(*tone).toStdString();
        }
        case ImportMode: {
            if (!o_.onlinePreset) return exchange::tableValue(value, "Mode", width("Mode"), line, limits_);
            if (value.trimmed().isEmpty()) return {};
            const QString mode = modeFromText(value);
            if (mode.isEmpty())
                throw exchange::RowRefusal{exchange::rowMessage(
                    line, "Mode", value, "is a mode the scanners do not have (FM, NFM, AM, WFM)")};
            return mode.toStdString();
        }
        default:
            return exchange::tableValue(value, kFields[f].field, width(kFields[f].field), line, limits_);
        }
    }

    const TextImportOptions& o_;
    const std::array<int, kImportFieldCount>& pos_;
    const engine::Table& t_;
    exchange::TextLimits limits_;
};

// Column names that mark a first row as a header: the table's own field names and the spellings
// used by online lists.
const QStringList& knownChannelColumns() {
    static const QStringList names = [] {
        QStringList n;
        for (const auto& f : kFields)
            n << f.field;
        n << exchange::onlineFrequencySpellings() << exchange::onlineToneSpellings() << "Alpha Tag"
          << "Description"
          << "Tag";
        return n;
    }();
    return names;
}

} // namespace

// Works in stages whose order matters: read the file, settle the header and columns, convert the
// rows, plan, and store. An error before the storing stage returns with the table unchanged, and
// one during it rolls the batch back. Progress goes to status, which may be empty.
TextImportResult importTextFile(engine::Table& table, const QString& path, const TextImportOptions& given,
                                core::Prompter& prompter,
                                const std::function<void(int, const QString&)>& status) {
    TextImportResult result;
    auto show = [&](int panel, const QString& text) {
        if (status) status(panel, text);
    };
    auto fail = [&](const QString& text) {
        result.error = text;
        // Nothing was stored, so the counts are cleared; a dry run keeps them, as there they tell
        // what would have happened.
        if (!given.run.dryRun) result.tally.added = result.tally.updated = 0;
        prompter.message(text, core::Prompter::Icon::Error);
        return result;
    };
    // A copy, because the preset fills in column positions. It must live as long as the reader,
    // which refers to it.
    TextImportOptions o = given;
    exchange::DelimitedReadOptions ro;
    ro.encoding = o.run.encoding;
    ro.delimiter = ',';
    const exchange::DelimitedText text = exchange::readDelimitedText(path, ro);
    if (!text.ok()) return fail(text.error);

    const QStringList first = text.rows.empty() ? QStringList() : text.rows.front().fields;
    const bool named =
        std::any_of(o.columns.begin(), o.columns.end(), [](const QString& c) { return !c.isEmpty(); });
    // Named columns, the preset or skipHeader settle that the first row is a header; otherwise its
    // cells are compared with the known names. An empty file has none.
    const bool header = !text.rows.empty() && (o.skipHeader || named || o.onlinePreset ||
                                               exchange::looksLikeHeader(first, knownChannelColumns()));
    result.tally.headerUsed = header;
    if (o.onlinePreset) {
        auto put = [&](ImportField f, const QStringList& spellings) {
            // A column the caller chose by name or position wins over the preset.
            if (o.columns[f].isEmpty() && !o.positions[f])
                if (const int p = exchange::columnNamed(first, spellings)) o.positions[f] = p;
        };
        put(ImportFrequency, exchange::onlineFrequencySpellings());
        put(ImportTone, exchange::onlineToneSpellings());
        put(ImportAlphaTag, {"Alpha Tag"});
        put(ImportMode, {"Mode"});
        put(ImportService, {"Description"});
        put(ImportClass, {"Tag"});
        // Frequency is the one column the preset insists on; the others may be missing.
        if (!o.positions[ImportFrequency] && o.columns[ImportFrequency].isEmpty())
            return fail("The file's first row does not name a Frequency column, as online frequency lists "
                        "do (Frequency, Tone, Alpha Tag, Description, Mode, Tag).");
    }
    std::array<int, kImportFieldCount> pos = o.positions;
    for (int i = 0; i < kImportFieldCount; ++i) {
        // A given name takes precedence over a position; without one, the position stands.
        if (o.columns[i].isEmpty()) continue;
        QString error;
        pos[i] =
            exchange::resolveColumn(o.columns[i], header ? first : QStringList(), kFields[i].field, &error);
        if (pos[i] < 0) return fail(error);
    }

    // Every row is read and checked before the bank file is touched.
    const RowReader reader(o, pos, table, &result.tally.cut);
    std::vector<ChannelRow> rows;
    int number = o.startingNumber;
    for (size_t i = header ? 1 : 0; i < text.rows.size(); ++i) {
        try {
            const long cutBefore = result.tally.cut;
            // The number moves on even when the row is refused: with start 10 and the second of
            // three rows refused, the others get 10 and 12.
            rows.push_back(reader.read(text.rows[i], number++));
            // The reader adds to the shared count, so the difference is this row's part. It is
            // kept with the row because a duplicate may still drop out of the plan.
            rows.back().cut = result.tally.cut - cutBefore;
        } catch (const exchange::RowRefusal& e) {
            result.tally.refused << e.text;
        }
    }
    result.skipped = result.tally.refused;

    // Duplicates: a channel the bank holds already (its bank and priority rows aside).
    std::unordered_map<int, long> stored;
    for (long r = 1; r <= table.RecCount(); ++r) {
        const uint8_t* rec = table.recordData(r);
        // An asterisk in the first byte marks a deleted xBase record.
        if (!rec || rec[0] == '*') continue;
        const std::string mode = table.fieldText(table.fieldIndex("Mode"), rec);
        if (mode.rfind("BNK", 0) == 0 || mode.rfind("PRI", 0) == 0) continue;
        bool ok = false;
        const int channel =
            QString::fromStdString(table.fieldText(table.fieldIndex("Channel"), rec)).trimmed().toInt(&ok);
        // emplace keeps the first record found for a channel, so if the bank holds a number twice,
        // an update goes to the earlier record.
        if (ok) stored.emplace(channel, r);
    }
    std::unordered_set<int> seen;
    // Holds pointers into rows, which must not grow from here on. The second value is the record
    // to update, or 0 to append; record numbers start at 1.
    std::vector<std::pair<const ChannelRow*, long>> plan;
    result.tally.cut = 0; // only what is stored counts
    for (const ChannelRow& r : rows) {
        // The first row for a channel wins, with or without update: if two rows carry channel 12,
        // the second is counted as a duplicate.
        if (!seen.insert(r.channel).second) {
            ++result.tally.duplicates;
            continue;
        }
        const auto found = stored.find(r.channel);
        if (found != stored.end() && !o.run.update) {
            ++result.tally.duplicates;
            continue;
        }
        plan.emplace_back(&r, found == stored.end() ? 0 : found->second);
        ++(found == stored.end() ? result.tally.added : result.tally.updated);
        result.tally.cut += r.cut;
    }
    // Tested after the planning, so that a dry run with refused rows still reports its counts.
    if (!result.tally.refused.isEmpty() && !o.run.keepGoing) {
        const long count = long(result.tally.refused.size());
        return fail(result.tally.refused.front() +
                    (count > 1 ? QString("\n(%1 rows refused in all.)").arg(count) : QString()) +
                    "\nNothing was imported.");
    }
    result.ran = true;
    if (o.run.dryRun || plan.empty()) return result;
    // Called when there are rows to store and this is no dry run. It can still call the import
    // off, and its reason becomes the error.
    if (o.run.beforeChange) {
        QString why;
        if (!o.run.beforeChange(&why)) {
            result.ran = false;
            return fail(why);
        }
    }
    prompter.setCancelRequested(false);
    show(0, "Importing...");
    show(1, "Click Cancel to Stop...");
    table.beginBatch(); // all or nothing: a failure or Cancel takes every row back
    try {
        for (const auto& [r, recno] : plan) {
            if (recno) {
                table.GoTo(recno);
                table.Edit();
            } else {
                table.Append();
                table.setString("Bank", "");
            }
            for (int i = 0; i < kImportFieldCount; ++i) {
                const auto f = ImportField(i);
                // In an updated record, a field without a column keeps its value, apart from those
                // set below.
                if (r->text[f]) table.setString(kFields[f].field, *r->text[f]);
            }
            // User and Class are written for updated rows as well, from the column if there is one
            // and otherwise from the options. The dereference holds because read fills the slot
            // whenever the position is set.
            table.setString("User", pos[ImportUser] ? *r->text[ImportUser] : core::toTable(o.user));
            table.setString("Class", pos[ImportClass] ? *r->text[ImportClass] : core::toTable(o.cls));
            if (r->flag[ImportTrunked])
                table.setBool("Trunked", *r->flag[ImportTrunked]);
            else if (o.trunked)
                table.setBool("Trunked", true);
            const std::pair<ImportField, bool> flags[] = {
                {ImportLockOut, o.lockout},     {ImportDelay, o.delay},
                {ImportRecord, o.record},       {ImportBeepAlert, o.beepAlert},
                {ImportAttenuate, o.attenuate}, {ImportCustomLog, o.customLogic}};
            for (const auto& [f, constant] : flags)
                table.setBool(kFields[f].field, r->flag[f].value_or(constant));
            if (!recno) {
                table.setBool("BankLO", false);
                table.setBool("SelectEnab", false);
            }
            table.Post();
            ++result.rows;
            prompter.processEvents();
            // Asked after Post, so no row is half edited when the batch is rolled back.
            if (prompter.cancelRequested()) {
                result.cancelled = true;
                break;
            }
        }
        if (result.cancelled) {
            table.rollbackBatch();
            // The rollback removed the rows already posted, so the counts go back to zero with
            // them.
            result.rows = 0;
            result.tally.added = result.tally.updated = 0;
            show(0, "Import Cancelled: nothing was added");
            show(1, {});
            table.First();
            return result;
        }
        table.endBatch();
    } catch (const engine::EngineError& e) {
        // The failing row may still be open for editing; that edit is dropped before the batch is
        // rolled back.
        if (table.state() != engine::Table::State::Browse) table.Cancel();
        table.rollbackBatch();
        result.ran = false;
        result.rows = 0;
        show(0, {});
        show(1, {});
        return fail(core::fromTable(e.what()) + "\nNothing was imported.");
    }
    show(0, "Importing Complete");
    show(1, {});
    table.First();
    return result;
}

} // namespace qv::channels

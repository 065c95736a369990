#include "exchange/talkgroup_import.h"

#include "core/mass_change.h"
#include "core/talkgroup_rules.h"
#include "core/text_codec.h"
#include "engine/table.h"
#include "engine/value_text.h"
#include "exchange/split_field.h"
#include "tools/talkgroup_id.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdlib>

namespace qv::exchange {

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

ImportPreview previewImportFile(const QString& path) {
    ImportPreview p;
    LineReader in(path);
    std::string first;
    if (!in.isOpen() || (!in.next(first) && !in.error().isEmpty())) {
        p.error = in.error();
        return p;
    }
    p.read = true;
    p.delimiter = chooseDelimiter(first);
    const long count = long(std::count(first.begin(), first.end(), p.delimiter));
    p.items = fieldListItems(first, p.delimiter);
    p.listEnabled = count >= 1;
    return p;
}

bool isGrpFileName(const QString& fileName) {
    return fileName.size() == 11 && fileName.mid(4, 3).compare("GRP", Qt::CaseInsensitive) == 0;
}

void applyGrpPreset(TalkgroupImportOptions& o) {
    o.positions[ITalkgroup] = "1";
    o.positions[IChName] = "4";
    o.fromHex = true;
}

namespace {

struct LineError {
    QString text;
};

bool flagValue(const std::string& v) {
    // "Y" as the import has always read it, and "1" as the comma-delimited export writes it.
    return v == "Y" || v == "y" || v == "1";
}

// The value of each field for one line, converted and checked before anything is appended.
struct LineValues {
    std::array<std::optional<std::string>, ImportFieldCount> text; // none: field left alone
    std::optional<bool> lockout, customLog;
};

LineValues convertLine(const std::string& line, char delimiter, const std::array<int, ImportFieldCount>& pos,
                       const TalkgroupImportOptions& o, const engine::Table& t) {
    LineValues v;
    auto field = [&](int i) {
        return SplitField(line, delimiter, pos[size_t(i)], importFields()[size_t(i)].longest);
    };
    auto check = [&](int i, const std::string& value) {
        const int index = t.fieldIndex(importFields()[size_t(i)].name);
        if (index < 0) return;
        const engine::FieldDef& f = t.fields()[size_t(index)];
        std::vector<uint8_t> scratch(size_t(f.offset) + f.width);
        try {
            engine::setValueText(f, scratch.data() + f.offset, value);
        } catch (const engine::EngineError& e) {
            throw LineError{core::fromTable(e.what())};
        }
    };
    for (int i = 0; i < ImportFieldCount; ++i) {
        if (pos[size_t(i)] == 0) {
            switch (i) {
            case ISystem:
                v.text[ISystem] = core::toTable(o.system);
                break;
            case IUser:
                v.text[IUser] = core::toTable(o.user);
                break;
            case IClass:
                v.text[IClass] = core::toTable(o.cls);
                break;
            case ICustomLog:
                v.customLog = o.customCheck;
                break;
            default:
                break;
            }
            continue;
        }
        std::string value = field(i);
        switch (i) {
        case ITalkgroup:
            if (o.fromHex) {
                if (value.empty() || !tools::onlyHexDigits(value) || tools::significantHexDigits(value) > 8)
                    throw LineError{
                        QString("'%1' is not a valid hexadecimal value").arg(core::fromTable(value))};
                value = std::to_string(tools::HexToValue(value));
                if (value.size() > 11) value.resize(11);
            }
            break;
        case IChannel: {
            const auto n = tools::readWholeInteger(value);
            if (!n) throw LineError{notAnInteger(value)};
            value = std::to_string(*n);
            check(i, value);
            break;
        }
        case ICustomNum: {
            char* end = nullptr;
            const size_t a = value.find_first_not_of(' '), b = value.find_last_not_of(' ');
            const std::string trimmed = a == std::string::npos ? std::string() : value.substr(a, b - a + 1);
            std::strtod(trimmed.c_str(), &end);
            const bool number = !trimmed.empty() && end && *end == '\0' &&
                                trimmed.find_first_not_of("0123456789+-.eE ") == std::string::npos;
            if (!number)
                throw LineError{
                    QString("'%1' is not a valid floating point value").arg(core::fromTable(value))};
            check(i, value);
            break;
        }
        case IDate:
            value = core::toTable(core::expandTwoDigitYear(core::fromTable(value)));
            try {
                check(i, value);
            } catch (const LineError&) {
                throw LineError{QString("'%1' is not a valid date").arg(core::fromTable(value))};
            }
            break;
        case ILockout:
            v.lockout = flagValue(value);
            continue;
        case ICustomLog:
            v.customLog = flagValue(value);
            continue;
        default:
            break;
        }
        v.text[size_t(i)] = std::move(value);
    }
    return v;
}

} // namespace

ImportResult ImportTalkgroups(engine::Table& t, core::TalkgroupRules* rules, const QString& path,
                              const TalkgroupImportOptions& o, core::Prompter& prompter) {
    ImportResult r;
    auto fail = [&](long line, const QString& text, const std::string& lineText = {}) {
        r.failed = true;
        r.line = line;
        r.error = line > 0 ? QString("Line %1: %2").arg(line).arg(text) : text;
        prompter.hideStatus();
        prompter.message(r.error, core::Prompter::Icon::Error, {}, core::fromTable(lineText));
    };
    std::array<int, ImportFieldCount> pos{};
    for (int i = 0; i < ImportFieldCount; ++i) {
        QString error;
        const auto p = readPosition(o.positions[size_t(i)], &error);
        if (!p) {
            fail(0, error);
            return r;
        }
        pos[size_t(i)] = *p;
    }

    LineReader first(path);
    std::string line;
    if (!first.isOpen()) {
        fail(0, first.error());
        return r;
    }
    first.next(line);
    const char delimiter = chooseDelimiter(line);

    LineReader in(path);
    if (!in.isOpen()) {
        fail(0, in.error());
        return r;
    }
    const bool wasImporting = rules ? rules->importRunning : false;
    if (rules) rules->importRunning = true;
    prompter.showStatus("Importing...");
    if (o.skipHeader) in.next(line);
    t.beginBatch(); // the index file is written once at the end
    {
        while (in.next(line)) {
            LineValues v;
            try {
                v = convertLine(line, delimiter, pos, o, t);
            } catch (const LineError& e) {
                fail(in.lineNumber(), e.text, line);
                break;
            }
            try {
                t.Append();
                for (int i = 0; i < ImportFieldCount; ++i)
                    if (v.text[size_t(i)]) t.setString(importFields()[size_t(i)].name, *v.text[size_t(i)]);
                if (v.lockout) t.setBool("Lockout", *v.lockout);
                if (v.customLog) t.setBool("CustomLog", *v.customLog);
                if (!t.Post()) {
                    t.Cancel();
                    fail(in.lineNumber(), "the record was not accepted", line);
                    break;
                }
            } catch (const engine::EngineError& e) {
                if (t.state() != engine::Table::State::Browse) t.Cancel();
                fail(in.lineNumber(), core::fromTable(e.what()), line);
                break;
            }
            ++r.posted;
            prompter.processEvents();
            if (prompter.cancelRequested()) {
                r.cancelled = true;
                break;
            }
        }
    }
    try {
        t.endBatch();
    } catch (const engine::EngineError& e) {
        if (!r.failed) fail(0, core::fromTable(e.what()));
    }
    if (!r.failed && !in.error().isEmpty()) fail(in.lineNumber() + 1, in.error());
    if (!r.failed) prompter.hideStatus();
    if (rules) rules->importRunning = wasImporting;
    return r;
}

} // namespace qv::exchange

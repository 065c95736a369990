#include "channels/text_import.h"

#include "core/prompter.h"
#include "core/text_codec.h"
#include "engine/table.h"
#include "engine/value_text.h"

#include <QFile>

namespace qv::channels {

namespace {
struct FieldInfo {
    const char* field;
    int width; // characters taken
    bool number;
};
constexpr FieldInfo kFields[kImportFieldCount] = {
    {"Channel", 4, true},    {"Frequency", 15, true}, {"Mode", 3, false},      {"Tone", 10, true},
    {"Trunked", 1, false},   {"User", 20, false},     {"Class", 20, false},    {"Service", 44, false},
    {"AlphaTag", 20, false}, {"ChannelLO", 1, false}, {"Delay", 1, false},     {"StepSize", 15, true},
    {"Tape", 1, false},      {"BeepAlert", 1, false}, {"Attenuate", 1, false}, {"CustomLog", 1, false},
};

bool isNumber(const QByteArray& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}
} // namespace

const char* importFieldName(ImportField f) {
    return kFields[f].field;
}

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
        out << (f.isEmpty() ? QString::number(k) + " Blank" : core::fromTable(f.toStdString()));
    }
    return out;
}

bool importLogical(const QByteArray& field) {
    if (field.isEmpty()) return false;
    const char c = field[0];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't';
}

TextImportResult importTextFile(engine::Table& table, const QString& path, const TextImportOptions& o,
                                core::Prompter& prompter,
                                const std::function<void(int, const QString&)>& status) {
    TextImportResult result;
    auto show = [&](int panel, const QString& text) {
        if (status) status(panel, text);
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        prompter.message("Cannot read " + path + ": " + file.errorString(), core::Prompter::Icon::Error);
        return result;
    }
    QList<QByteArray> lines = file.readAll().split('\n');
    for (auto& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    result.ran = true;
    prompter.setCancelRequested(false);
    show(0, "Importing...");
    show(1, "Click Cancel to Stop...");
    const auto& pos = o.positions;
    int number = o.startingNumber;
    for (int i = o.skipHeader ? 1 : 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.trimmed().isEmpty()) continue; // a blank line holds no channel
        auto field = [&](ImportField f) { return splitField(line, pos[f], kFields[f].width); };
        // Numbers are checked before the row is started, so a bad one adds nothing.
        QString problem;
        for (ImportField f : {ImportChannel, ImportFrequency, ImportTone, ImportStepSize}) {
            if (!pos[f]) continue;
            const QByteArray v = field(f);
            const bool mayBeEmpty = f == ImportTone || f == ImportStepSize;
            if ((v.trimmed().isEmpty() && !mayBeEmpty) || (!v.trimmed().isEmpty() && !isNumber(v))) {
                problem = QString("Line %1: %2 \"%3\" is not a number; the line was not imported.")
                              .arg(i + 1)
                              .arg(kFields[f].field, core::fromTable(v.toStdString()));
                break;
            }
        }
        if (!problem.isEmpty()) {
            result.skipped << problem;
            continue;
        }
        try {
            table.Append();
            table.setString("Bank", "");
            if (pos[ImportChannel])
                table.setString("Channel", field(ImportChannel).trimmed().toStdString());
            else
                table.setInteger("Channel", number++);
            for (ImportField f :
                 {ImportFrequency, ImportMode, ImportTone, ImportService, ImportAlphaTag, ImportStepSize})
                if (pos[f]) table.setString(kFields[f].field, field(f).toStdString());
            table.setString("User",
                            pos[ImportUser] ? field(ImportUser).toStdString() : core::toTable(o.user));
            table.setString("Class",
                            pos[ImportClass] ? field(ImportClass).toStdString() : core::toTable(o.cls));
            if (pos[ImportTrunked])
                table.setBool("Trunked", importLogical(field(ImportTrunked)));
            else if (o.trunked)
                table.setBool("Trunked", true);
            const std::pair<ImportField, bool> flags[] = {
                {ImportLockOut, o.lockout},     {ImportDelay, o.delay},
                {ImportRecord, o.record},       {ImportBeepAlert, o.beepAlert},
                {ImportAttenuate, o.attenuate}, {ImportCustomLog, o.customLogic}};
            for (const auto& [f, constant] : flags)
                table.setBool(kFields[f].field, pos[f] ? importLogical(field(f)) : constant);
            table.setBool("BankLO", false);
            table.setBool("SelectEnab", false);
            table.Post();
            ++result.rows;
        } catch (const engine::EngineError& e) {
            if (table.state() != engine::Table::State::Browse) table.Cancel();
            result.skipped << QString("Line %1: %2; the line was not imported.")
                                  .arg(i + 1)
                                  .arg(core::fromTable(e.what()));
        }
        prompter.processEvents();
        if (prompter.cancelRequested()) {
            result.cancelled = true;
            show(0, "Import Partially Completed");
            show(1, {});
            table.First();
            return result;
        }
    }
    show(0, "Importing Complete");
    show(1, {});
    table.First();
    return result;
}

} // namespace qv::channels

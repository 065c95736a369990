#include "channels/beaconlog_import.h"

#include "channels/bank_file.h"
#include "channels/channel_rules.h"
#include "core/prompter.h"
#include "engine/table.h"

#include <QFileInfo>

namespace qv::channels {

using engine::Table;

namespace {
std::vector<FieldKind> beaconlogKinds() {
    using K = FieldKind;
    return {K::Text,    K::SmallInteger, K::Float,   K::Text,         K::Text,   K::Text,
            K::Text,    K::Logical,      K::Logical, K::Logical,      K::Float,  K::Logical,
            K::Logical, K::Float,        K::Logical, K::SmallInteger, K::Logical};
}

QString kindOf(const Table& t) {
    return QString::fromLatin1(t.getString("Mode")).left(2).toUpper();
}
} // namespace

QString beaconlogLayoutProblem(const QString& path) {
    if (!QFileInfo::exists(path)) return "File does not exist.";
    Table t;
    t.setPath(path.toStdString());
    t.setReadOnly(true);
    try {
        t.open();
    } catch (const engine::EngineError&) {
        return "Database Engine could not open file.";
    }
    return fieldsHaveKinds(t.fields(), beaconlogKinds()) ? QString() : QString(kNotBeaconlogText);
}

BeaconlogImportResult importBeaconlog(const QString& path, BankFile& target, ChannelRules& rules,
                                      core::Prompter& prompter,
                                      const std::function<void(BeaconlogBankQuestion&)>& ask,
                                      const std::function<void(int, int)>& progress) {
    BeaconlogImportResult result;
    Table bl;
    bl.setPath(path.toStdString());
    bl.setReadOnly(true);
    try {
        bl.open();
    } catch (const engine::EngineError& e) {
        prompter.message(QString::fromStdString(e.what()), core::Prompter::Icon::Error);
        return result;
    }
    if (!target.isOpen()) return result;
    Table& out = target.table();
    rules.busy = true; // the rows carry the Beaconlog values, not the new-row rules'
    result.ran = true;
    prompter.setCancelRequested(false);
    const long count = bl.RecCount();
    if (progress) progress(1, int(count));
    bool keepNumbers = false;
    // The number the next channel gets. The dialog shows the last one written as one less, so a
    // bank that follows channels 1 and 2 offers 3, and channels ahead of any bank row start at 1.
    int next = 1;
    try {
        long r = 1;
        while (r <= count) {
            prompter.processEvents();
            if (prompter.cancelRequested()) break;
            bl.GoTo(r);
            const uint8_t* rec = bl.recordData(r);
            if (rec && rec[0] == '*') {
                ++r;
                continue;
            }
            const QString kind = kindOf(bl);
            if (kind == "BN") {
                if (!keepNumbers && ask) {
                    BeaconlogBankQuestion q;
                    q.bankLabel = QString::fromLatin1(bl.getString("Bank")) + " " +
                                  QString::fromLatin1(bl.getString("Class"));
                    q.lastChannel = next - 1;
                    q.nextChannel = next;
                    ask(q);
                    if (q.cancel) prompter.setCancelRequested(true);
                    if (prompter.cancelRequested()) break;
                    next = q.nextChannel;
                    keepNumbers = q.keepBeaconlogNumbers;
                    if (q.skipBank) {
                        // Every row of this bank is passed over; the next bank's row comes next.
                        const std::string bank = bl.getString("Bank");
                        ++r;
                        while (r <= count && bl.GoTo(r) && bl.getString("Bank") == bank)
                            ++r;
                        if (progress) progress(int(r), int(count));
                        continue;
                    }
                } else if (!ask) {
                    keepNumbers = true;
                }
            }
            prompter.processEvents();
            if (prompter.cancelRequested()) break;
            if (progress) progress(int(r), int(count));
            bl.GoTo(r);
            if (kind != "BN" && kind != "PR") {
                out.Append();
                out.setString("Bank", "");
                out.setInteger("Channel", keepNumbers ? bl.getInteger("Channel") : next);
                QString mode = QString::fromLatin1(bl.getString("Mode")).trimmed();
                if (mode.toUpper() == "FMN")
                    mode = "NFM";
                else if (mode.toUpper() == "FMW")
                    mode = "WFM";
                out.setString("Mode", mode.toLatin1().toStdString());
                for (const char* f : {"Frequency", "StepSize", "Class", "Service", "AlphaTag"})
                    out.setString(f, bl.getString(f));
                if (bl.getFloat("Tone") > 0) out.setString("Tone", bl.getString("Tone"));
                for (const char* f : {"Delay", "Tape", "Attenuate"})
                    out.setBool(f, bl.getBool(f));
                out.setBool("ChannelLO", bl.getBool("ChannelLoc"));
                out.setBool("BankLO", bl.getBool("BankLockOu"));
                out.setBool("Trunked", false);
                out.setBool("BeepAlert", false);
                out.Post();
                ++result.channels;
                ++next;
            }
            ++r;
        }
    } catch (const engine::EngineError& e) {
        if (out.state() != Table::State::Browse) out.Cancel();
        prompter.message(QString::fromStdString(e.what()), core::Prompter::Icon::Error);
    }
    result.cancelled = prompter.cancelRequested();
    rules.busy = false;
    out.First();
    return result;
}

} // namespace qv::channels

#include "snapshots/channel_snapshot.h"

#include "channels/bank_file.h"
#include "channels/channel_download.h"
#include "channels/channel_features.h"
#include "channels/channel_rules.h"
#include "channels/channel_values.h"
#include "core/settings_store.h"
#include "core/table_file.h"
#include "core/text_codec.h"
#include "engine/table.h"
#include "scanner/command_text.h"
#include "scanner/scanner_link.h"
#include "snapshots/capturing_prompter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <set>

namespace qv::snapshots {

using channels::ChannelFeatures;
using engine::Table;

namespace {

// Moves the table back to its record when the caller's walk is done.
struct KeepPosition {
    Table& table;
    long record;
    explicit KeepPosition(Table& t) : table(t), record(t.RecNo()) {}
    ~KeepPosition() {
        if (record > 0) table.GoTo(record);
    }
};

QString text(const Table& t, const char* field) {
    return core::fromTable(t.getString(field)).trimmed();
}
QString flag(const Table& t, const char* field) {
    return t.getBool(field) ? QStringLiteral("True") : QStringLiteral("False");
}
// A tag as stored, leading blanks kept (a snapshot holds a centred tag as the scanner does).
QString storedTag(const Table& t) {
    QString tag = core::fromTable(t.getString("AlphaTag"));
    while (tag.endsWith(QLatin1Char(' ')))
        tag.chop(1);
    return tag;
}
// The tag the scanner holds once the upload has written `tag` with the alignment.
QString heldTag(const QString& tag, int alignment) {
    QString held = scanner::alignedTag(tag, alignment).left(16);
    while (held.endsWith(QLatin1Char(' ')))
        held.chop(1);
    return held;
}
QString toneText(const Table& t) {
    return t.isEmpty("Tone") || t.getFloat("Tone") == 0 ? QString()
                                                        : channels::toneDisplay(t.getFloat("Tone"));
}

void removeBankFile(const QString& path) {
    QFile::remove(path);
    const QFileInfo f(path);
    QFile::remove(f.dir().filePath(f.completeBaseName() + ".CDX"));
}

void appendEmptyBankLabel(Table& t, int channel) {
    t.Append();
    t.setInteger("Channel", channel);
    t.setString("Mode", "BNK");
    t.setString("AlphaTag", "");
    for (const char* f : {"Trunked", "Delay", "ChannelLO", "BankLO", "Attenuate", "CustomLog", "SelectEnab",
                          "Tape", "BeepAlert"})
        t.setBool(f, false);
    t.Post();
}

} // namespace

QString snapshotFailedText(const QString& why) {
    return "The snapshot could not be written: " + why + ". Nothing was uploaded.";
}

std::vector<int> plannedChannels(Table& rows, const channels::ChannelUploadOptions& o, int model,
                                 const QString& scannerModelName) {
    const ChannelFeatures features = channels::channelFeatures(model, scannerModelName);
    std::set<int> out;
    if (!rows.isOpen()) return {};
    KeepPosition keep(rows);
    const int stop = std::max(o.start, o.stop);
    auto add = [&](int n) {
        if (n >= 1 && n <= features.channelCount) out.insert(n);
    };
    if (o.singleRow) {
        if (rows.GoTo(o.singleRow) && int(rows.getInteger("Channel")) >= o.start &&
            int(rows.getInteger("Channel")) <= stop)
            add(int(rows.getInteger("Channel")));
    } else if (o.selectedOnly) {
        std::set<long> selected(o.selected.begin(), o.selected.end());
        int count = 0;
        for (uint32_t r : rows.visibleRecords()) {
            if (!selected.count(long(r)) || o.start + count > stop) continue;
            rows.GoTo(r);
            if (channels::isChannelRow(rows)) add(o.start + count++);
        }
    } else {
        for (uint32_t r : rows.visibleRecords()) {
            rows.GoTo(r);
            const int n = int(rows.getInteger("Channel"));
            if (n < o.start || n > stop) continue;
            if (channels::isBankLabelRow(rows) && !features.alphaTags) continue;
            add(n);
        }
    }
    return {out.begin(), out.end()};
}

ChannelRead readChannels(scanner::ScannerLink& link, core::Prompter& prompter, core::SettingsStore& settings,
                         const QString& path, const std::vector<int>& channelList) {
    ChannelRead r;
    CapturingPrompter quiet(prompter);
    // The rows go in before the index is built: every post into an indexed table writes its whole
    // index file again, which would cost more than reading the scanner.
    std::string why;
    if (core::createTable(path.toStdString(), channels::bankFileLayout(), &why) != 0) {
        r.error = QDir::toNativeSeparators(path) + " cannot be created (" + QString::fromStdString(why) + ")";
        return r;
    }
    Table t;
    channels::ChannelRules rules(settings);
    try {
        t.setPath(path.toStdString());
        t.setExclusive(true);
        t.open();
        rules.attach(t);
        if (!channelList.empty()) {
            channels::ChannelDownloadOptions o;
            o.start = channelList.front();
            o.stop = channelList.back();
            o.onlyChannels = channelList;
            o.blankChannels = true;
            o.blankChannelDetails = true;
            o.exactTags = true;
            channels::ChannelDownload download(link, t, rules, quiet);
            const channels::ChannelDownloadResult d = download.run(o);
            r.answered = d.answered;
            r.channels = d.added + d.updated;
            if (d.contact != scanner::Contact::Ok) {
                r.contact = d.contact;
                r.silent = !d.answered;
                r.error = scanner::contactText(d.contact).toLower() + " (last channel read: " +
                          (d.lastChannel > 0 ? QString::number(d.lastChannel) : QString("none")) + ")";
                return r;
            }
            if (!quiet.messages.isEmpty()) {
                r.error = quiet.messages.join("; ");
                return r;
            }
            if (d.cancelled) {
                r.error = "it was cancelled";
                return r;
            }
            if (!d.answered) {
                r.silent = true;
                r.error = "the scanner did not answer while its channels were read";
                return r;
            }
            // A bank without a tag gets an empty label row, so writing the rows back clears a tag
            // the upload gave it.
            const ChannelFeatures features = channels::channelFeatures(link.model(), link.scannerModelName());
            if (features.alphaTags) {
                std::set<QChar> labelled, reached;
                for (int n : channelList)
                    reached.insert(channels::bankLetter(n, features.bankSize));
                for (t.First(); !t.Eof(); t.Next())
                    if (channels::isBankLabelRow(t))
                        labelled.insert(
                            channels::bankLetter(int(t.getInteger("Channel")), features.bankSize));
                for (QChar letter : reached)
                    if (!labelled.count(letter))
                        appendEmptyBankLabel(t, channels::firstChannelOfBank(letter, features.bankSize));
            }
        }
        if (!t.IndexTag(core::kDefaultTag, channels::kBankTagExpression, true, false)) {
            r.error = QString::fromStdString(t.lastError());
            return r;
        }
        t.close();
    } catch (const engine::EngineError& e) {
        r.error = QString::fromStdString(e.what());
        return r;
    }
    r.answered = r.answered || channelList.empty();
    r.ok = true;
    return r;
}

Differences verifyChannels(scanner::ScannerLink& link, core::Prompter& prompter,
                           core::SettingsStore& settings, Table& rows,
                           const channels::ChannelUploadOptions& options,
                           const channels::ChannelUploadResult& sent, QString* error) {
    const ChannelFeatures features = channels::channelFeatures(link.model(), link.scannerModelName());
    std::set<int> wanted;
    for (const auto& p : sent.channelRows)
        wanted.insert(p.channel);
    for (const auto& p : sent.bankRows)
        if (p.channel >= 1 && p.channel <= features.channelCount) wanted.insert(p.channel);
    if (wanted.empty()) return {};
    QTemporaryDir scratch;
    const QString path = scratch.filePath("READBACK.DBF");
    const ChannelRead read = readChannels(link, prompter, settings, path, {wanted.begin(), wanted.end()});
    if (!read.ok) {
        if (error) *error = "The read-back failed: " + read.error + ".";
        return {};
    }
    Table back;
    back.setPath(path.toStdString());
    back.open();
    std::map<int, long> channelRecord;
    std::map<QChar, QString> bankTag;
    std::map<QChar, int> bankPriority;
    for (back.First(); !back.Eof(); back.Next()) {
        const int n = int(back.getInteger("Channel"));
        const QChar letter = channels::bankLetter(n, features.bankSize);
        if (channels::isBankLabelRow(back))
            bankTag[letter] = storedTag(back);
        else if (channels::isPriorityRow(back))
            bankPriority[letter] = n;
        else
            channelRecord[n] = back.RecNo();
    }

    Differences out;
    KeepPosition keep(rows);
    const bool trunkFlag = link.traits().trunkFrequencyFlag;
    for (const auto& p : sent.channelRows) {
        const QString where = QString::number(p.channel);
        rows.GoTo(p.record);
        const auto found = channelRecord.find(p.channel);
        if (found == channelRecord.end()) {
            out.push_back({where, "Channel", "written", "no reply"});
            continue;
        }
        back.GoTo(found->second);
        auto compare = [&](const QString& field, const QString& meant, const QString& has) {
            if (meant != has) out.push_back({where, field, meant, has});
        };
        const double meantMhz = rows.getFloat("Frequency"), hasMhz = back.getFloat("Frequency");
        if (std::llround(meantMhz * 10000) != std::llround(hasMhz * 10000))
            out.push_back(
                {where, "Frequency", QString::number(meantMhz, 'f', 4), QString::number(hasMhz, 'f', 4)});
        if (trunkFlag) compare("Trunked", flag(rows, "Trunked"), flag(back, "Trunked"));
        const QString mode = text(rows, "Mode");
        if (!mode.isEmpty()) compare("Mode", mode.toUpper(), text(back, "Mode").toUpper());
        if (features.delay != ChannelFeatures::Delay::None)
            compare("Delay", flag(rows, "Delay"), flag(back, "Delay"));
        // An amount the scanner has no code for is not sent, so the scanner keeps its own.
        if (features.delay == ChannelFeatures::Delay::WithAmount &&
            !scanner::delayAmountText(int(rows.getInteger("DelayAmt"))).isEmpty())
            compare("DelayAmt", QString::number(rows.getInteger("DelayAmt")),
                    QString::number(back.getInteger("DelayAmt")));
        if (features.tones && channels::tonePosition(rows.getFloat("Tone"), rows.isEmpty("Tone")) >= 0)
            compare("Tone", toneText(rows), toneText(back));
        if (features.alphaTags)
            compare("AlphaTag", heldTag(storedTag(rows), options.alignment), storedTag(back));
        compare("ChannelLO", flag(rows, "ChannelLO"), flag(back, "ChannelLO"));
        compare("Tape", flag(rows, "Tape"), flag(back, "Tape"));
        compare("Attenuate", flag(rows, "Attenuate"), flag(back, "Attenuate"));
        if (features.beepAlerts) compare("BeepAlert", flag(rows, "BeepAlert"), flag(back, "BeepAlert"));
        const QString step = channels::stepCommandText(rows.getFloat("StepSize"));
        if (options.uploadStepSizes && features.stepSizes &&
            channels::stepCommandText(back.getFloat("StepSize")) != step)
            compare("StepSize", channels::stepDisplay(rows.getFloat("StepSize")),
                    channels::stepDisplay(back.getFloat("StepSize")));
    }
    for (const auto& p : sent.bankRows) {
        rows.GoTo(p.record);
        const QChar letter = channels::bankLetter(p.channel, features.bankSize);
        const QString where = "Bank " + QString(letter);
        if (channels::isBankLabelRow(rows)) {
            const QString meant = heldTag(storedTag(rows), options.alignment), has = bankTag[letter];
            if (meant != has) out.push_back({where, "AlphaTag", meant, has});
        } else {
            const int has = bankPriority.count(letter) ? bankPriority[letter] : 0;
            if (has != p.channel)
                out.push_back({where, "Priority Channel", QString::number(p.channel), QString::number(has)});
        }
    }
    return out;
}

GuardedChannelUpload runGuardedChannelUpload(scanner::ScannerLink& link, Table& rows,
                                             core::Prompter& prompter, core::SettingsStore& settings,
                                             const channels::ChannelUploadOptions& options,
                                             const GuardOptions& guard,
                                             const std::function<void(int, const QString&)>& onUploadStatus,
                                             const std::function<void(const QString&)>& onStep) {
    auto step = [&](const QString& t) {
        if (onStep) onStep(t);
    };
    GuardedChannelUpload g;
    const QStringList outOfRange = channels::rowsOutOfRange(rows, options);
    if (!outOfRange.isEmpty()) {
        g.stoppedBeforeUpload = g.rowsRefused = true;
        g.error = channels::outOfRangeText(outOfRange);
        return g;
    }
    if (guard.snapshot) {
        const std::vector<int> planned =
            plannedChannels(rows, options, link.model(), link.scannerModelName());
        if (!planned.empty()) {
            step("Taking a snapshot...");
            const QString folder = snapshotFolder(guard.dataFolder);
            if (!QDir().mkpath(folder)) {
                g.stoppedBeforeUpload = true;
                g.error =
                    snapshotFailedText("the folder " + QDir::toNativeSeparators(folder) + " cannot be made");
                return g;
            }
            const QString path = QDir(folder).filePath(channelSnapshotName(
                folder, QDateTime::currentDateTime(), link.model(), planned.front(), planned.back()));
            const ChannelRead read = readChannels(link, prompter, settings, path, planned);
            if (!read.ok) {
                removeBankFile(path);
                g.stoppedBeforeUpload = true;
                g.scannerSilent = read.silent;
                g.contact = read.contact;
                g.error = snapshotFailedText(read.error);
                return g;
            }
            g.snapshotPath = path;
            step("Snapshot saved: " + QDir::toNativeSeparators(path));
        }
    }
    channels::ChannelUpload upload(link, rows, prompter);
    upload.onStatus = onUploadStatus;
    g.upload = upload.run(options);
    g.contact = g.upload.contact;
    if (guard.verify && g.upload.ran && !g.upload.cancelled && g.upload.contact == scanner::Contact::Ok &&
        (!g.upload.channelRows.empty() || !g.upload.bankRows.empty())) {
        step("Verifying...");
        g.differences = verifyChannels(link, prompter, settings, rows, options, g.upload, &g.verifyError);
        g.verified = g.verifyError.isEmpty();
        if (!g.verified)
            step(g.verifyError);
        else if (g.differences.empty())
            step("Verified: the scanner holds what was written");
        else
            step("Verify found " + QString::number(g.differences.size()) +
                 (g.differences.size() == 1 ? " difference" : " differences"));
    }
    return g;
}

GuardedChannelUpload restoreChannelSnapshot(scanner::ScannerLink& link, core::Prompter& prompter,
                                            core::SettingsStore& settings, const QString& snapshot,
                                            const GuardOptions& guard,
                                            const std::function<void(int, const QString&)>& onUploadStatus,
                                            const std::function<void(const QString&)>& onStep) {
    CapturingPrompter quiet(prompter);
    channels::BankFile file(settings, quiet);
    if (!file.openFile(snapshot, false)) {
        GuardedChannelUpload g;
        g.stoppedBeforeUpload = true;
        g.error = QDir::toNativeSeparators(snapshot) + " cannot be opened as a snapshot" +
                  (quiet.messages.isEmpty() ? QString() : " (" + quiet.messages.join("; ") + ")") + ".";
        return g;
    }
    Table& t = file.table();
    channels::ChannelUploadOptions o;
    o.start = INT_MAX;
    o.stop = 0;
    for (uint32_t r : t.visibleRecords()) {
        t.GoTo(r);
        const int n = int(t.getInteger("Channel"));
        o.start = std::min(o.start, n);
        o.stop = std::max(o.stop, n);
    }
    if (o.stop < o.start) o.start = o.stop = 1;
    t.First();
    return runGuardedChannelUpload(link, t, prompter, settings, o, guard, onUploadStatus, onStep);
}

} // namespace qv::snapshots

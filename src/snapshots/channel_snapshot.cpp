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
#include "snapshots/snapshot_files.h"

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
QString toneText(const Table& t) {
    return t.isEmpty("Tone") || t.getFloat("Tone") == 0 ? QString()
                                                        : channels::toneDisplay(t.getFloat("Tone"));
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

QString itemList(const QStringList& items) {
    const int shown = 12;
    if (items.size() <= shown) return items.join(", ");
    return items.mid(0, shown).join(", ") + " and " + QString::number(items.size() - shown) + " more";
}

QString incompleteSnapshotText(const QStringList& unread) {
    return "The snapshot could not read " + itemCount(unread.size()) +
           " from the scanner, even on a second try: " + itemList(unread) + ".";
}

bool goOnWithIncompleteSnapshot(const GuardOptions& guard, core::Prompter& prompter,
                                const QStringList& unread) {
    switch (guard.incomplete) {
    case IncompleteSnapshot::Allow:
        return true;
    case IncompleteSnapshot::Ask:
        return prompter.question(incompleteSnapshotText(unread) +
                                 "\n\nA restore of this snapshot could not bring those back; the scanner "
                                 "would keep what the upload writes there.\n\nUpload anyway?");
    case IncompleteSnapshot::Refuse:
        break;
    }
    return false;
}

QString restoredExceptText(const QStringList& notRestored) {
    return "Verified what was restored; " + itemCount(notRestored.size()) + " the snapshot could not read " +
           (notRestored.size() == 1 ? "was" : "were") + " left as the scanner has them";
}

QString verifyOutcomeText(const Differences& differences, const QStringList& unreadable,
                          const QString& verifiedText) {
    const QString found =
        QString::number(differences.size()) + (differences.size() == 1 ? " difference" : " differences");
    if (!unreadable.isEmpty())
        return "Verify incomplete: " + itemCount(unreadable.size()) + " could not be read (" +
               itemList(unreadable) + ")" + (differences.empty() ? QString() : "; " + found);
    if (differences.empty()) return verifiedText;
    return "Verify found " + found;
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
            r.read = d;
            r.unread = d.unreadLines();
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
            // the upload gave it; one whose tag could not be read gets none.
            const ChannelFeatures features = channels::channelFeatures(link.model(), link.scannerModelName());
            if (features.alphaTags) {
                std::set<QChar> labelled, reached;
                for (int n : channelList)
                    if (!d.unreadBankTags.contains(channels::bankLetter(n, features.bankSize)))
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

namespace {

// A read-back of channels into a scratch bank file, indexed for comparing.
struct ReadBack {
    QTemporaryDir scratch;
    Table table;
    std::map<int, long> channelRecord;
    std::map<QChar, QString> bankTag;
    std::map<QChar, int> bankPriority;
    channels::ChannelDownloadResult read;

    bool load(scanner::ScannerLink& link, core::Prompter& prompter, core::SettingsStore& settings,
              const std::set<int>& wanted, int bankSize, QString* error) {
        const QString path = scratch.filePath("READBACK.DBF");
        const ChannelRead r = readChannels(link, prompter, settings, path, {wanted.begin(), wanted.end()});
        if (!r.ok) {
            if (error) *error = "The read-back failed: " + r.error + ".";
            return false;
        }
        read = r.read;
        return open(path, bankSize);
    }
    // An existing copy of the scanner's channels (a snapshot): what it lacks counts as unread.
    bool open(const QString& path, int bankSize) {
        table.setPath(path.toStdString());
        table.open();
        for (table.First(); !table.Eof(); table.Next()) {
            const int n = int(table.getInteger("Channel"));
            const QChar letter = channels::bankLetter(n, bankSize);
            if (channels::isBankLabelRow(table))
                bankTag[letter] = storedTag(table);
            else if (channels::isPriorityRow(table))
                bankPriority[letter] = n;
            else
                channelRecord[n] = table.RecNo();
        }
        return true;
    }
    bool channelUnread(int n) const {
        return std::binary_search(read.unreadChannels.begin(), read.unreadChannels.end(), n) ||
               !channelRecord.count(n);
    }
};

// Compares the rows placed on `only` channels (all when null) with a read-back; the channels with
// a difference go to `differing`.
void compareWithReadBack(scanner::ScannerLink& link, Table& rows,
                         const channels::ChannelUploadOptions& options,
                         const channels::ChannelUploadResult& sent, ReadBack& back, const std::set<int>* only,
                         Differences& out, QStringList& unreadable, std::set<int>& differing) {
    const ChannelFeatures features = channels::channelFeatures(link.model(), link.scannerModelName());
    const bool trunkFlag = link.traits().trunkFrequencyFlag;
    for (const auto& p : sent.channelRows) {
        if (only && !only->count(p.channel)) continue;
        const QString where = QString::number(p.channel);
        if (back.channelUnread(p.channel)) {
            unreadable << "Channel " + where;
            continue;
        }
        rows.GoTo(p.record);
        back.table.GoTo(back.channelRecord[p.channel]);
        const Table& has = back.table;
        const size_t before = out.size();
        auto compare = [&](const QString& field, const QString& meant, const QString& got) {
            if (meant != got) out.push_back({where, field, meant, got});
        };
        const double meantMhz = rows.getFloat("Frequency"), hasMhz = has.getFloat("Frequency");
        if (std::llround(meantMhz * 10000) != std::llround(hasMhz * 10000))
            out.push_back(
                {where, "Frequency", QString::number(meantMhz, 'f', 4), QString::number(hasMhz, 'f', 4)});
        if (trunkFlag) compare("Trunked", flag(rows, "Trunked"), flag(has, "Trunked"));
        const QString mode = text(rows, "Mode");
        if (!mode.isEmpty()) compare("Mode", mode.toUpper(), text(has, "Mode").toUpper());
        if (features.delay != ChannelFeatures::Delay::None)
            compare("Delay", flag(rows, "Delay"), flag(has, "Delay"));
        // An amount the scanner has no code for is not sent, so the scanner keeps its own.
        if (features.delay == ChannelFeatures::Delay::WithAmount &&
            !scanner::delayAmountText(int(rows.getInteger("DelayAmt"))).isEmpty())
            compare("DelayAmt", QString::number(rows.getInteger("DelayAmt")),
                    QString::number(has.getInteger("DelayAmt")));
        if (features.tones && channels::tonePosition(rows.getFloat("Tone"), rows.isEmpty("Tone")) >= 0)
            compare("Tone", toneText(rows), toneText(has));
        if (features.alphaTags)
            compare("AlphaTag", scanner::heldTag(storedTag(rows), options.alignment), storedTag(has));
        compare("ChannelLO", flag(rows, "ChannelLO"), flag(has, "ChannelLO"));
        compare("Tape", flag(rows, "Tape"), flag(has, "Tape"));
        compare("Attenuate", flag(rows, "Attenuate"), flag(has, "Attenuate"));
        if (features.beepAlerts) compare("BeepAlert", flag(rows, "BeepAlert"), flag(has, "BeepAlert"));
        const QString step = channels::stepCommandText(rows.getFloat("StepSize"));
        if (options.uploadStepSizes && features.stepSizes &&
            channels::stepCommandText(has.getFloat("StepSize")) != step)
            compare("StepSize", channels::stepDisplay(rows.getFloat("StepSize")),
                    channels::stepDisplay(has.getFloat("StepSize")));
        if (out.size() != before) differing.insert(p.channel);
    }
    for (const auto& p : sent.bankRows) {
        if (only && !only->count(p.channel)) continue;
        rows.GoTo(p.record);
        const QChar letter = channels::bankLetter(p.channel, features.bankSize);
        const QString where = "Bank " + QString(letter);
        if (channels::isBankLabelRow(rows)) {
            if (back.read.unreadBankTags.contains(letter)) {
                unreadable << where + " tag";
                continue;
            }
            const QString meant = scanner::heldTag(storedTag(rows), options.alignment),
                          has = back.bankTag[letter];
            if (meant != has) {
                out.push_back({where, "AlphaTag", meant, has});
                differing.insert(p.channel);
            }
        } else {
            if (back.read.unreadBankPriorities.contains(letter)) {
                unreadable << where + " priority channel";
                continue;
            }
            const int has = back.bankPriority.count(letter) ? back.bankPriority[letter] : 0;
            if (has != p.channel) {
                out.push_back({where, "Priority Channel", QString::number(p.channel), QString::number(has)});
                differing.insert(p.channel);
            }
        }
    }
}

} // namespace

Differences verifyChannels(scanner::ScannerLink& link, core::Prompter& prompter,
                           core::SettingsStore& settings, Table& rows,
                           const channels::ChannelUploadOptions& options,
                           const channels::ChannelUploadResult& sent, QString* error,
                           QStringList* unreadable) {
    const ChannelFeatures features = channels::channelFeatures(link.model(), link.scannerModelName());
    std::set<int> wanted;
    for (const auto& p : sent.channelRows)
        wanted.insert(p.channel);
    for (const auto& p : sent.bankRows)
        if (p.channel >= 1 && p.channel <= features.channelCount) wanted.insert(p.channel);
    if (wanted.empty()) return {};
    KeepPosition keep(rows);
    QStringList unread;
    Differences first;
    std::set<int> differing;
    {
        ReadBack back;
        if (!back.load(link, prompter, settings, wanted, features.bankSize, error)) return {};
        compareWithReadBack(link, rows, options, sent, back, nullptr, first, unread, differing);
    }
    Differences out;
    if (!differing.empty()) {
        // A reply that came late or damaged under load can look like scanner content: what differs
        // is read once more, and only that second read counts.
        ReadBack again;
        std::set<int> still;
        if (again.load(link, prompter, settings, differing, features.bankSize, nullptr))
            compareWithReadBack(link, rows, options, sent, again, &differing, out, unread, still);
        else
            out = first;
    }
    if (unreadable) *unreadable = unread;
    return out;
}

namespace {

// The planned channels whose snapshot holds every field the upload writes as the row has it. A
// channel the snapshot could not read, or that two rows write, is never among them.
std::vector<int> unchangedChannels(scanner::ScannerLink& link, Table& rows,
                                   const channels::ChannelUploadOptions& options, const QString& snapshot) {
    const ChannelFeatures features = channels::channelFeatures(link.model(), link.scannerModelName());
    ReadBack held;
    try {
        if (!held.open(snapshot, features.bankSize)) return {};
    } catch (const engine::EngineError&) {
        return {}; // an unreadable snapshot: every channel is written
    }
    KeepPosition keep(rows);
    channels::ChannelUploadResult planned;
    std::map<int, int> times;
    for (const auto& p : channels::plannedPlacements(rows, options)) {
        planned.channelRows.push_back(p);
        ++times[p.channel];
    }
    Differences differences;
    QStringList unread;
    std::set<int> differing;
    compareWithReadBack(link, rows, options, planned, held, nullptr, differences, unread, differing);
    std::vector<int> out;
    for (const auto& [channel, count] : times)
        if (count == 1 && !differing.count(channel) && !held.channelUnread(channel)) out.push_back(channel);
    return out;
}

} // namespace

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
            removeStaleTemporaries(folder);
            const QString name = channelSnapshotName(folder, QDateTime::currentDateTime(), link.model(),
                                                     planned.front(), planned.back());
            // Built aside and given its name only when whole, so an interrupted one never looks usable.
            const QString temporary = temporarySnapshotPath(folder, name);
            const ChannelRead read = readChannels(link, prompter, settings, temporary, planned);
            QString why = read.error;
            if (read.ok && stopsAtIncompleteSnapshot(g, guard, prompter, read.unread, temporary,
                                                     "Nothing was uploaded."))
                return g;
            if (!read.ok || !writeUnreadList(temporary, read.unread, &why) ||
                !publishSnapshot(temporary, folder, name, &why)) {
                discardTemporarySnapshot(temporary);
                g.stoppedBeforeUpload = true;
                g.scannerSilent = read.silent;
                g.contact = read.contact;
                g.error = snapshotFailedText(why);
                return g;
            }
            g.snapshotPath = QDir(folder).filePath(name);
            step((read.unread.isEmpty()
                      ? QString("Snapshot saved: ")
                      : "Snapshot saved, incomplete (" + itemCount(read.unread.size()) + " not read): ") +
                 QDir::toNativeSeparators(g.snapshotPath));
        }
    }
    channels::ChannelUploadOptions o = options;
    if (!guard.writeAll && !g.snapshotPath.isEmpty())
        o.unchanged = unchangedChannels(link, rows, options, g.snapshotPath);
    channels::ChannelUpload upload(link, rows, prompter);
    upload.onStatus = onUploadStatus;
    g.upload = upload.run(o);
    g.contact = g.upload.contact;
    if (guard.verify && g.upload.ran && !g.upload.cancelled && g.upload.contact == scanner::Contact::Ok &&
        (!g.upload.channelRows.empty() || !g.upload.bankRows.empty())) {
        step("Verifying...");
        g.differences =
            verifyChannels(link, prompter, settings, rows, options, g.upload, &g.verifyError, &g.unreadable);
        g.verified = g.verifyError.isEmpty();
        step(g.verified ? verifyOutcomeText(g.differences, g.unreadable, kVerifiedText) : g.verifyError);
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
    // What the snapshot could not read has no row in it, so nothing is written there.
    const QStringList lacking = unreadItems(snapshot);
    if (!lacking.isEmpty() && onStep)
        onStep("This snapshot is incomplete; it cannot bring back " + itemCount(lacking.size()) +
               ", left as the scanner has them: " + itemList(lacking));
    // "Verified" is said only of what was written: the rest is named.
    const auto step = [&](const QString& text) {
        if (onStep) onStep(!lacking.isEmpty() && text == kVerifiedText ? restoredExceptText(lacking) : text);
    };
    GuardedChannelUpload g =
        runGuardedChannelUpload(link, t, prompter, settings, o, guard, onUploadStatus, step);
    g.notRestored = lacking;
    return g;
}

} // namespace qv::snapshots

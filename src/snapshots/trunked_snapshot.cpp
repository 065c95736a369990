/*
 * Reads a trunked bank from the scanner into a folder of tables, and puts such a read before and
 * after an upload or a restore. readTrunkedBank serves both ends: takeBankSnapshot points it at a
 * temporary folder that is then published, and verifyTrunked at a scratch folder whose tables
 * compareTrunked sets against what the upload meant to send. The snapshot has to come before the
 * first write, since it records what the write replaces, and the read-back follows only an upload
 * that completed. Outcome, differences and the reason for a stop gather in one
 * GuardedTrunkedUpload.
 */
#include "snapshots/trunked_snapshot.h"

#include "channels/bank_file.h"
#include "core/prompter.h"
#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "core/talkgroup_rules.h"
#include "core/text_codec.h"
#include "engine/table.h"
#include "reftables/frequencies_table.h"
#include "reftables/systems_table.h"
#include "scanner/command_text.h"
#include "scanner/scanner_link.h"
#include "snapshots/capturing_prompter.h"
#include "snapshots/snapshot_files.h"
#include "trunked/left_out.h"
#include "trunked/table_query.h"
#include "trunked/trunk_bank.h"
#include "trunked/trunked_download.h"
#include "trunked/trunked_upload.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <set>

namespace qv::snapshots {

using engine::Table;

namespace {

const char* const kTalkgroupsFile = "TALKGRPS.DBF";
const char* const kChannelsFile = "CHANNELS.DBF";

QString fileIn(const QString& folder, const char* name) {
    return QDir(folder).filePath(QString::fromLatin1(name));
}

// The snapshot's talkgroup table as the program keeps one: "Default" order, record rules.
struct TalkgroupSet {
    // `rules` is attached to `table`; declared after it, it is also destroyed before it.
    Table table;
    core::TalkgroupRules rules;
    // With `create` a new table is made first and opened exclusively; otherwise the file has to
    // exist already. Engine errors end here as false, so callers test the result instead of
    // catching.
    bool open(const QString& path, bool create) {
        try {
            if (create && core::createTable(path.toStdString(), core::talkgroupLayout()) != 0) return false;
            table.setPath(path.toStdString());
            table.setExclusive(create);
            table.open();
            // A table that lacks the tag gets it now, because SetOrder below needs it to exist.
            if (!table.TagArea(core::kDefaultTag))
                table.IndexTag(core::kDefaultTag, core::kDefaultTagExpression, false, false);
            table.SetOrder(table.TagArea(core::kDefaultTag));
            rules.easyAdd = false;
            rules.attach(table);
            return true;
        } catch (const engine::EngineError&) {
            return false;
        }
    }
};

// An ID as the scanner reads it back: leading zeros go unless it is a fleet-subfleet form; zeros
// alone are an empty slot.
QString idText(QString id) {
    // "0123" becomes "123", "05-012" stays as it is and "0" becomes empty. Both sides of a
    // comparison pass through here, so a record with ID 0 equals a slot without an ID.
    id = id.trimmed();
    if (id.contains('-')) return id;
    while (id.startsWith('0'))
        id.remove(0, 1);
    return id;
}

QString yesNo(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

bool writeReadme(const QString& folder, int model, const trunked::Bank& bank,
                 const std::vector<int>& channels, QString* error) {
    QStringList lines{
        "Quorvane snapshot of a trunked bank",
        "Taken: " + QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss"),
        "Scanner model: " + scanner::configurationName(model),
        "Bank: " + QString(bank.letter) + "/" + QString::number(bank.number),
        "Channels kept: " +
            (channels.empty() ? QString("none")
                              : QString::number(channels.front()) + "-" + QString::number(channels.back()) +
                                    " (" + QString::number(channels.size()) + ")"),
        "",
        "TALKGRPS.DBF  the bank's scan lists: one talkgroup record per filled slot (Bank = list",
        "              letter, Channel = slot 1-10, Talkgroup = ID, CH_Name = alpha tag, CustomLog =",
        "              the list's priority slot, BeepAlert) and one record with Channel 0 per scan",
        "              list alpha tag (an empty CH_Name: the list had none).",
        "QVSYSTMS.DBF  one system record named SNAPSHOT: the bank's trunking type (TTType) and,",
        "              for type 1, its fleet map (Block0-Block7).",
        "QVFREQS.DBF   empty.",
        "CHANNELS.DBF  a Channel Manager bank file with the memory channels the upload's",
        "              frequencies were written to, as they were before.",
        "",
        "The scanner's remote protocol has no reads for the ID lock-outs, the enabled scan lists or",
        "the base and offset of types 4 and 5: they are not kept here, and a restore leaves them as",
        "the scanner has them. A bank that held no system has no system record here; a restore",
        "writes its lists under type E2-800, since no command takes a bank's type away.",
    };
    // QSaveFile puts the text under its final name only at commit, so a write that fails leaves no
    // half-written README.TXT. `error` must not be null, as it is set on each failure.
    QSaveFile file(QDir(folder).filePath("README.TXT"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(lines.join("\r\n").toLatin1() + "\r\n");
        if (file.commit()) return true;
    }
    *error = QDir::toNativeSeparators(file.fileName()) + ": " + file.errorString();
    return false;
}

// The set removes duplicates and puts the channels in ascending order. A bank file without rows,
// which readTrunkedBank makes when there are no channels to keep, gives an empty list.
std::vector<int> channelsOfFile(const QString& path) {
    std::set<int> out;
    Table t;
    try {
        t.setPath(path.toStdString());
        t.open();
        for (t.First(); !t.Eof(); t.Next())
            out.insert(int(t.getInteger("Channel")));
    } catch (const engine::EngineError&) {
    }
    return {out.begin(), out.end()};
}

// One scan list position, used for the meant side and for the read-back alike. A default Slot
// stands for an empty one, so a position without a record compares as empty.
struct Slot {
    QString id, tag;
    bool priority = false, beep = false;
};

// The frequencies an upload sends, by channel, walked as the upload walks them.
std::map<int, double> meantFrequencies(Table* frequencies, const trunked::UploadOptions& o) {
    std::map<int, double> out;
    if (!o.uploadFrequencies || !frequencies || !frequencies->isOpen()) return out;
    trunked::SystemQuery query(frequencies, trunked::systemExpression(core::toTable(o.system)));
    if (!query.active()) return out;
    int n = o.startChannel;
    for (frequencies->First(); !frequencies->Eof(); frequencies->Next()) {
        // A filled Channel field counts from the start channel and an empty one continues from the
        // record before. With start channel 101, a record with Channel 5 goes to 5 + 101 - 1 = 105
        // and a following record without a number to 106. When two records land on one channel,
        // the later one stands.
        if (!frequencies->isEmpty("Channel"))
            n = int(frequencies->getInteger("Channel")) + o.startChannel - 1;
        out[n] = frequencies->getFloat("Frequency");
        ++n;
    }
    return out;
}

// Compares only what the upload was asked to send or clear; other scanner content is not reported.
// An item the read-back has no answer for goes to `unreadable` and not into the differences, so
// that a poor link does not look like a wrong upload.
Differences compareTrunked(scanner::ScannerLink& link, const QString& scratch, const TrunkedRead& read,
                           const trunked::UploadOptions& o, const TrunkedUploadRun& run,
                           QStringList& unreadable) {
    Differences out;
    const trunked::UnreadItems& unknown = read.bank;
    const auto& traits = link.traits();
    const int model = link.model();
    const bool tags = traits.alphaTags;
    const auto bank = trunked::bankAt(o.bankPosition, traits);
    const QString bankName = "Bank " + QString(bank->letter);

    // Type and fleet map.
    if (traits.trunkTypeCommands && trunked::downloadCheckBoxes(model).fleetMap.checked && unknown.type) {
        unreadable << "Type and fleet map";
    } else if (traits.trunkTypeCommands && trunked::downloadCheckBoxes(model).fleetMap.checked) {
        CapturingPrompter quiet(link.prompter());
        reftables::SystemsTable systems(quiet);
        systems.openAtStart(QDir(scratch).filePath("").toStdString());
        // Stays 0 when the read-back holds no system record. The meant type below cannot be 0, so
        // this shows up as a Type difference.
        int hasType = 0;
        scanner::FleetMap blocks{};
        if (systems.isOpen() && systems.findSystem(kSnapshotSystem)) {
            hasType = int(systems.table().getInteger("TTType"));
            for (int b = 0; b < 8; ++b)
                blocks[size_t(b)] = int(systems.table().getInteger("Block" + std::to_string(b)));
        }
        const int meantType = o.trunk.type == 0 ? 2 : o.trunk.type; // both are E2-800
        // The blocks are looked at only when the types agree and are both 1. With different types
        // the one Type line says enough, and eight Block lines would only repeat it.
        if (meantType != hasType)
            out.push_back(
                {bankName, "Type", trunked::uploadTypeLabel(meantType), trunked::uploadTypeLabel(hasType)});
        else if (meantType == 1 && o.uploadFleetMap)
            for (int b = 0; b < 8; ++b)
                if (o.trunk.blocks[size_t(b)] != blocks[size_t(b)])
                    out.push_back({bankName, "Block" + QString::number(b),
                                   QString::number(o.trunk.blocks[size_t(b)]),
                                   QString::number(blocks[size_t(b)])});
    }

    // Frequencies.
    const std::map<int, double> meant = meantFrequencies(run.frequencies, o);
    // Empty when no frequencies were sent, and then the bank file is not opened at all.
    if (!meant.empty()) {
        Table back;
        back.setPath(fileIn(scratch, kChannelsFile).toStdString());
        back.open();
        // Maps each channel to its record number, so the loop below can go by the meant channels
        // and jump to their rows.
        std::map<int, long> record;
        for (back.First(); !back.Eof(); back.Next())
            if (channels::isChannelRow(back)) record[int(back.getInteger("Channel"))] = back.RecNo();
        // The binary search below relies on this list being in ascending order.
        const auto& unreadChannels = read.channels.unreadChannels;
        for (const auto& [n, mhz] : meant) {
            const QString where = QString::number(n);
            // A channel without a row counts as unread, not as different. This also catches meant
            // channels outside the scanner's range, which plannedTrunkChannels leaves out of the
            // read.
            if (!record.count(n) || std::binary_search(unreadChannels.begin(), unreadChannels.end(), n)) {
                unreadable << "Channel " + where;
                continue;
            }
            back.GoTo(record[n]);
            // Rounded to four decimals, the same precision the texts show: 460.1125 and
            // 460.11250001 both become 4601125, so the noise of floating point is no difference.
            if (std::llround(mhz * 10000) != std::llround(back.getFloat("Frequency") * 10000))
                out.push_back({where, "Frequency", QString::number(mhz, 'f', 4),
                               QString::number(back.getFloat("Frequency"), 'f', 4)});
            if (traits.trunkFrequencyFlag && !back.getBool("Trunked"))
                out.push_back({where, "Trunked", "True", "False"});
            const QString tag = core::fromTable(back.getString("AlphaTag")).trimmed();
            // The tag expected on each channel is the system's name cut to 16 characters. Both
            // sides are trimmed, so padding blanks do not count.
            if (tags && tag != o.system.left(16).trimmed())
                out.push_back({where, "AlphaTag", o.system.left(16).trimmed(), tag});
        }
    }

    // Scan lists.
    std::map<std::pair<QChar, int>, Slot> meantSlots, hasSlots;
    std::map<QChar, QString> meantListTags, hasListTags;
    const bool ltr = o.trunk.type == trunked::kLtrType;
    // An option counts only if the model's upload offers it, so a box left ticked for another
    // model asks for no comparison.
    const bool priorities = o.uploadPriorities && trunked::uploadCheckBoxes(model).priorities.enabled;
    const bool beeps = o.uploadBeepAlert && trunked::uploadCheckBoxes(model).beepAlert.enabled;
    if (run.talkgroups && run.talkgroups->isOpen()) {
        Table& t = *run.talkgroups;
        trunked::SystemQuery query(&t, trunked::systemExpression(core::toTable(o.system)));
        if (query.active())
            for (t.First(); !t.Eof(); t.Next()) {
                const QString bankField = core::fromTable(t.getString("Bank"));
                const QChar list = trunked::scanListLetter(bankField, traits.lastScanListLetter);
                const int slot = int(t.getInteger("Channel"));
                const trunked::SlotUse use = trunked::slotUse(bankField, t.isEmpty("Channel"), slot, traits);
                // Tags as the scanner places them: a restore must bring back a centred tag's blanks.
                const QString name = scanner::heldTag(core::fromTable(t.getString("CH_Name")), o.alignment);
                // A list tag record fills the list's tag and no slot; records of any use other
                // than Id end at the next line.
                if (use == trunked::SlotUse::ScanListTag) meantListTags[list] = name;
                if (use != trunked::SlotUse::Id) continue;
                Slot& s = meantSlots[{list, slot}];
                // Without scan lists in the upload the slot is still entered, for its priority and
                // beep. Its ID and tag stay empty, and the comparisons below skip them under the
                // same option.
                if (o.uploadScanLists) {
                    s.id = idText(trunked::scannerId(core::fromTable(t.getString("TalkgroupS")), ltr));
                    s.tag = name;
                }
                // False when priorities were not sent, which is enough to silence the priority
                // check below, as that acts only on a wanted one.
                s.priority = priorities && t.getBool("CustomLog");
                s.beep = t.getBool("BeepAlert");
            }
    }
    {
        TalkgroupSet back;
        if (back.open(fileIn(scratch, kTalkgroupsFile), false))
            for (back.table.First(); !back.table.Eof(); back.table.Next()) {
                const Table& t = back.table;
                const QString bankField = core::fromTable(t.getString("Bank")).trimmed();
                if (bankField.isEmpty()) continue;
                const QChar list = bankField.at(0);
                const int slot = int(t.getInteger("Channel"));
                // Channel 0 marks the record that carries the list's own tag, the form
                // readTrunkedBank stores it in.
                if (slot == 0) {
                    hasListTags[list] = core::fromTable(t.getString("CH_Name"));
                    continue;
                }
                Slot& s = hasSlots[{list, slot}];
                // The records added for empty slots hold ID 0, which idText turns into an empty
                // ID.
                s.id = idText(core::fromTable(t.getString("Talkgroup")));
                s.tag = core::fromTable(t.getString("CH_Name"));
                s.priority = t.getBool("CustomLog");
                s.beep = t.getBool("BeepAlert");
            }
    }
    // Clearing counts only together with the scan lists; otherwise an empty slot is not something
    // the upload promised.
    const bool cleared = o.clearScanListsFirst && o.uploadScanLists;
    for (char l = 'A'; l <= traits.lastScanListLetter; ++l) {
        const QChar list = QLatin1Char(l);
        // Position 0 stands for the list's tag and 1 to 10 for its slots, in keepWhenClearing as
        // in the unread slots.
        const bool listCleared = cleared && !o.keepWhenClearing.count({l, 0});
        if (tags && (meantListTags.count(list) || listCleared)) {
            // A cleared list without a tag record is expected to have an empty tag, so an old tag
            // still there is a difference.
            const QString meantTag = meantListTags.count(list) ? meantListTags[list] : QString();
            const QString hasTag = hasListTags.count(list) ? hasListTags[list] : QString();
            if (unknown.listSlots.count({l, 0}))
                unreadable << "List " + QString(list) + " tag";
            else if (meantTag != hasTag)
                out.push_back({"List " + QString(list), "AlphaTag", meantTag, hasTag});
        }
        bool priorityUnread = false;
        for (int slot = 1; slot <= 10; ++slot) {
            const QString where = QString(list) + QString::number(slot);
            const auto m = meantSlots.find({list, slot});
            const auto h = hasSlots.find({list, slot});
            const Slot has = h == hasSlots.end() ? Slot{} : h->second;
            const bool slotCleared = cleared && !o.keepWhenClearing.count({l, slot});
            // A slot that was neither sent nor cleared may hold whatever the scanner had before,
            // so it is left out.
            if (m == meantSlots.end() && !slotCleared) continue;
            // A slot the read-back could not read is neither a difference nor verified.
            if (unknown.listSlots.count({l, slot})) {
                unreadable << where;
                continue;
            }
            if (m == meantSlots.end()) {
                // For a cleared slot only the ID is checked: an empty ID is what makes it empty.
                if (!has.id.isEmpty()) out.push_back({where, "ID", QString(), has.id});
                continue;
            }
            const Slot& want = m->second;
            if (o.uploadScanLists && want.id != has.id) out.push_back({where, "ID", want.id, has.id});
            if (o.uploadScanLists && tags && want.tag != has.tag)
                out.push_back({where, "AlphaTag", want.tag, has.tag});
            // Checked one way only: a priority the scanner has but the upload did not ask for is
            // not reported. Unread ones are gathered in a flag, so that a list is named once
            // however many of its slots wanted priority.
            if (want.priority && !has.priority && unknown.priorities.contains(list))
                priorityUnread = true;
            else if (want.priority && !has.priority)
                out.push_back({where, "Priority", "True", "False"});
            // Beep is compared only where the scanner holds an ID. A slot that lost its ID has
            // been reported for that already.
            if (beeps && !has.id.isEmpty() && want.beep != has.beep)
                out.push_back({where, "BeepAlert", yesNo(want.beep), yesNo(has.beep)});
        }
        if (priorityUnread) unreadable << "List " + QString(list) + " priority";
    }
    return out;
}

Differences verifyTrunked(scanner::ScannerLink& link, core::Prompter& prompter, core::SettingsStore& settings,
                          const trunked::UploadOptions& o, const TrunkedUploadRun& run, QString* error,
                          QStringList& unreadable) {
    // Made from the same options as the upload, so the read-back covers the channels the upload
    // wrote to.
    const std::vector<int> channelList = plannedTrunkChannels(run.frequencies, o, link.model());
    Differences out;
    // A reply that came late or damaged under load can look like scanner content: when the bank
    // differs it is read once more, and only that second read counts.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass gets a new folder, which goes when the pass ends, so the second read starts
        // without the tables of the first.
        QTemporaryDir scratch;
        const TrunkedRead read =
            readTrunkedBank(link, prompter, settings, scratch.path(), o.bankPosition, channelList);
        if (!read.ok) {
            // When the second read fails, the differences and unread items of the first pass stand
            // and no error is set. Only a failure of the first pass makes the whole verification
            // fail.
            if (pass == 1) return out;
            *error = "The read-back failed: " + read.error + ".";
            return {};
        }
        QStringList unread;
        out = compareTrunked(link, scratch.path(), read, o, run, unread);
        // Replaced and not appended to, or items unread in both passes would be listed twice.
        unreadable = unread;
        // Only differences call for the second read; a first pass that matches but has unread
        // items ends here too.
        if (out.empty()) break;
    }
    return out;
}

void verifyStep(GuardedTrunkedUpload& g, const std::function<void(const QString&)>& step) {
    // A restore of an incomplete snapshot verifies only what it wrote, and says so.
    const QString verified =
        g.notRestored.isEmpty() ? trunked::verifiedText(g.leftOut) : restoredExceptText(g.notRestored);
    // `verified` means that the read-back took place, not that everything matched: differences and
    // unread items are worded by the outcome text, and a read-back that failed by its own error.
    step(g.verified ? verifyOutcomeText(g.differences, g.unreadable, verified) : g.verifyError);
}

} // namespace

// The channels an upload will write to, in ascending order and without duplicates. The snapshot
// before and the read-back after both ask here, so they cover the same ones. With start channel
// 495, ten unnumbered records and 500 channels in the model, 495 to 500 remain and 501 to 504 are
// dropped.
std::vector<int> plannedTrunkChannels(Table* frequencies, const trunked::UploadOptions& options, int model) {
    std::vector<int> out;
    const int count = scanner::modelTraits(model).channelCount;
    for (const auto& [n, mhz] : meantFrequencies(frequencies, options))
        if (n >= 1 && n <= count) out.push_back(n);
    return out;
}

// `ok` is set only at the very end; each earlier return leaves the reason in `error`. Files
// already written stay in `folder`, and removing them is up to the caller.
TrunkedRead readTrunkedBank(scanner::ScannerLink& link, core::Prompter& prompter,
                            core::SettingsStore& settings, const QString& folder, int bankPosition,
                            const std::vector<int>& channelList) {
    TrunkedRead r;
    const auto bank = trunked::bankAt(bankPosition, link.traits());
    if (!bank) {
        r.error = "no bank was chosen";
        return r;
    }
    if (!QDir().mkpath(folder)) {
        r.error = "the folder " + QDir::toNativeSeparators(folder) + " cannot be made";
        return r;
    }
    // Channels first: the bank read ends in trunk tracking.
    if (channelList.empty()) {
        CapturingPrompter quiet(prompter);
        // Without channels an empty bank file is still made, so the folder holds the same set of
        // tables either way and a later restore finds no channels in it.
        if (!channels::createBankFile(fileIn(folder, kChannelsFile), quiet)) {
            r.error = fileIn(folder, kChannelsFile) + " cannot be created";
            return r;
        }
    } else {
        // The port is open only for the channel read. It is closed before the result is looked at,
        // so success and failure leave it in the same state, and the bank download below starts
        // with it closed.
        link.OpenScannerPort();
        if (!link.isOpen()) {
            r.error = "the scanner port could not be opened";
            r.failure = trunked::Outcome::PortNotOpened;
            return r;
        }
        const ChannelRead channels =
            readChannels(link, prompter, settings, fileIn(folder, kChannelsFile), channelList);
        link.CloseScannerPort();
        if (!channels.ok) {
            r.error = channels.error;
            // Only a silent scanner is passed on as an outcome of its own; other failures are told
            // by their text.
            if (channels.silent) r.failure = trunked::Outcome::NoAnswer;
            return r;
        }
        r.channels = channels.read;
        r.unread = channels.unread;
    }
    // Messages from opening the tables are captured instead of shown, and join the error text
    // below if a table cannot be opened.
    CapturingPrompter quiet(prompter);
    reftables::SystemsTable systems(quiet);
    reftables::FrequenciesTable frequencies(quiet);
    const std::string dir = QDir(folder).filePath("").toStdString();
    systems.openAtStart(dir);
    frequencies.openAtStart(dir);
    TalkgroupSet talkgroups;
    if (!systems.isOpen() || !frequencies.isOpen() ||
        !talkgroups.open(fileIn(folder, kTalkgroupsFile), true)) {
        r.error = "the tables in " + QDir::toNativeSeparators(folder) + " cannot be created" +
                  (quiet.messages.isEmpty() ? QString() : " (" + quiet.messages.join("; ") + ")");
        return r;
    }
    trunked::DownloadOptions o = trunked::initialDownloadOptions(link.model());
    o.system = kSnapshotSystem;
    o.bankPosition = bankPosition;
    // The channels have been read into the bank file above, so the frequency table stays empty.
    o.downloadFrequencies = false;
    o.exactTags = true;
    o.startChannel = o.stopChannel = bank->firstChannel(link.traits());
    trunked::TrunkedDownload download(link, &talkgroups.table, &systems, &frequencies, &talkgroups.rules);
    const trunked::Outcome outcome = download.run(o);
    if (outcome != trunked::Outcome::Completed) {
        r.error =
            download.finalStatus().isEmpty() ? QString("the bank could not be read") : download.finalStatus();
        // Callers end the run with this outcome, as the upload itself would have ended. Any other
        // failure leaves `failure` alone and is reported through `error`.
        if (outcome == trunked::Outcome::PortNotOpened || outcome == trunked::Outcome::NoAnswer)
            r.failure = outcome;
        return r;
    }
    r.bank = download.unread();
    // Puts the bank's unread items ahead of the channels' ones gathered above.
    // restoreTrunkedSnapshot later goes by this list to decide what it must not clear.
    r.unread = r.bank.lines() + r.unread;
    // A list without a tag gets an empty tag record, and an empty slot a record with ID 0 and no
    // tag, so writing the set back clears the tags and IDs an upload gave them.
    if (link.traits().alphaTags) {
        // The pairs of list and position that the download stored, with position 0 for the list's
        // tag. This has to follow the download, or filled slots would get an empty record as well.
        std::set<std::pair<char, int>> held;
        Table& t = talkgroups.table;
        for (t.First(); !t.Eof(); t.Next()) {
            const QString b = core::fromTable(t.getString("Bank")).trimmed();
            if (!b.isEmpty() && !t.isEmpty("Channel"))
                held.insert({char(b.at(0).toLatin1()), int(t.getInteger("Channel"))});
        }
        for (char l = 'A'; l <= link.traits().lastScanListLetter; ++l)
            for (int slot = 0; slot <= 10; ++slot) {
                // An unread position gets no record. An empty one would claim that the scanner
                // holds nothing there, and a restore would then wipe what it does hold. With lists
                // A to J the loops visit 10 x 11 = 110 positions.
                if (held.count({l, slot}) || r.bank.listSlots.count({l, slot})) continue;
                if (!trunked::writeRecord(t, true, [&](Table& rec) {
                        rec.setString("System", kSnapshotSystem);
                        rec.setString("Talkgroup", slot == 0 ? "ScanList AT" : "0");
                        rec.setString("Bank", std::string(1, l));
                        rec.setInteger("Channel", slot);
                        rec.setBool("CustomLog", false);
                        rec.setBool("Lockout", false);
                        rec.setBool("BeepAlert", false);
                        rec.setString("CH_Name", "");
                        rec.setString("Notes", slot == 0 ? "ScanList Alpha Tag" : "Empty slot");
                    })) {
                    r.error = "the empty scan list slots could not be stored";
                    return r;
                }
            }
    }
    QString error;
    if (!writeReadme(folder, link.model(), *bank, channelList, &error) ||
        !writeUnreadList(folder, r.unread, &error)) {
        r.error = error;
        return r;
    }
    // Reached only once the README and the unread list are on disk. A folder without its unread
    // list would pass for complete.
    r.ok = true;
    return r;
}

namespace {

// Takes the bank's snapshot aside and gives it its name once whole (an incomplete one only when
// the user goes on), then says where it went. False when the caller stops: at an incomplete
// snapshot `g` already says why (`read.ok` stays true); a failed read (`read.ok` false) the caller
// words.
bool takeBankSnapshot(GuardedTrunkedUpload& g, const GuardOptions& guard, scanner::ScannerLink& link,
                      core::Prompter& prompter, core::SettingsStore& settings, const trunked::Bank& bank,
                      const std::vector<int>& channels, const char* stopWording,
                      const std::function<void(const QString&)>& step, TrunkedRead& read) {
    step("Taking a snapshot...");
    const QString folder = snapshotFolder(guard.dataFolder);
    QString name, temporary;
    if (!QDir().mkpath(folder)) {
        read.error = "the folder " + QDir::toNativeSeparators(folder) + " cannot be made";
    } else {
        // Leftovers go before the new temporary is made, so they do not pile up beside it.
        removeStaleTemporaries(folder);
        name = trunkedSnapshotName(folder, QDateTime::currentDateTime(), link.model(), bank.letter);
        // Built aside and given its name only when whole, so an interrupted one never looks usable.
        temporary = temporarySnapshotPath(folder, name);
        read = readTrunkedBank(link, prompter, settings, temporary, bank.position, channels);
    }
    // Returns with `read.ok` still true, which is how the callers tell a stop at an incomplete
    // snapshot from a read that failed.
    if (read.ok && stopsAtIncompleteSnapshot(g, guard, prompter, read.unread, temporary, stopWording))
        return false;
    // A move that fails is turned into a failed read, so the caller reports it in the same way and
    // nothing is uploaded.
    if (read.ok && !publishSnapshot(temporary, folder, name, &read.error)) read.ok = false;
    if (!read.ok) {
        discardTemporarySnapshot(temporary);
        return false;
    }
    // Set only after publishing, so a path in the result names a snapshot under its final name.
    // restoreTrunkedSnapshot reads the present type back from it.
    g.snapshotPath = QDir(folder).filePath(name);
    step((read.unread.isEmpty()
              ? QString("Snapshot saved: ")
              : "Snapshot saved, incomplete (" + itemCount(read.unread.size()) + " not read): ") +
         QDir::toNativeSeparators(g.snapshotPath));
    return true;
}

} // namespace

GuardedTrunkedUpload runGuardedTrunkedUpload(scanner::ScannerLink& link, core::Prompter& prompter,
                                             core::SettingsStore& scratchSettings,
                                             const trunked::UploadOptions& options,
                                             const TrunkedUploadRun& run, const GuardOptions& guard,
                                             const std::function<void(const QString&)>& onStep) {
    // The callback may be empty; going through this wrapper spares each call the test.
    auto step = [&](const QString& t) {
        if (onStep) onStep(t);
    };
    GuardedTrunkedUpload g;
    const auto bank = trunked::bankAt(options.bankPosition, link.traits());
    // What no scan list will get is said before anything is sent.
    if (bank && !options.system.isEmpty() && run.talkgroups) {
        g.leftOut = trunked::leftOutRecords(*run.talkgroups, options.system, link.traits());
        if (run.onLeftOut) run.onLeftOut(g.leftOut);
    }
    // Without a system or bank the upload itself says what is missing and sends nothing.
    if (guard.snapshot && bank && !options.system.isEmpty()) {
        TrunkedRead read;
        if (!takeBankSnapshot(g, guard, link, prompter, scratchSettings, *bank,
                              plannedTrunkChannels(run.frequencies, options, link.model()),
                              "Nothing was uploaded.", step, read)) {
            if (read.ok) return g; // stopped at an incomplete snapshot
            // A port that does not open or a scanner that is silent ends the run as the upload
            // itself would end it; nothing was written either way.
            if (read.failure != trunked::Outcome::Completed) {
                g.outcome = read.failure;
                g.finalStatus = read.failure == trunked::Outcome::PortNotOpened
                                    ? QStringLiteral("Could Not Open Communications Port")
                                    : QStringLiteral("Uploading Failed: No Reply from the Scanner");
                if (run.onStatus) {
                    run.onStatus(QStringLiteral("Opening Communications Port..."));
                    run.onStatus(g.finalStatus);
                }
                return g;
            }
            // For failures with no outcome of their own, such as a folder or table that cannot be
            // made: the result carries an error text in place of an upload status.
            g.stoppedBeforeUpload = true;
            g.error = snapshotFailedText(read.error);
            return g;
        }
    }
    trunked::TrunkedUpload upload(link, run.talkgroups, run.frequencies, run.settings);
    upload.onStatus = run.onStatus;
    upload.onRecordCount = run.onRecordCount;
    // The pointer is to a local object and good only while run() is working. The call with nullptr
    // afterwards tells the receiver to let go of it before the object is destroyed.
    if (run.onStarted) run.onStarted(&upload);
    g.outcome = upload.run(options);
    g.finalStatus = upload.finalStatus();
    if (run.onStarted) run.onStarted(nullptr);
    g.completed = g.outcome == trunked::Outcome::Completed;
    // An upload that was cancelled or failed is not read back, as its differences would only show
    // what had not been sent yet.
    if (guard.verify && g.completed) {
        step("Verifying...");
        g.differences =
            verifyTrunked(link, prompter, scratchSettings, options, run, &g.verifyError, g.unreadable);
        // An empty error means that the bank was read back, with or without differences.
        g.verified = g.verifyError.isEmpty();
        verifyStep(g, step);
    }
    return g;
}

GuardedTrunkedUpload restoreTrunkedSnapshot(scanner::ScannerLink& link, core::Prompter& prompter,
                                            core::SettingsStore& settings, const QString& snapshot,
                                            const GuardOptions& guard,
                                            const std::function<void(const QString&)>& onStatus,
                                            const std::function<void(const QString&)>& onStep) {
    auto step = [&](const QString& t) {
        if (onStep) onStep(t);
    };
    GuardedTrunkedUpload g;
    SnapshotInfo info;
    // The bank is taken from the folder's name, not from its tables. A path that is no trunked
    // bank snapshot gives no bank and ends at the check below.
    const auto bank = parseSnapshotName(snapshot, &info) && info.kind == SnapshotKind::TrunkedBank
                          ? trunked::bankFromText(QString(info.bank), link.traits())
                          : std::nullopt;
    CapturingPrompter quiet(prompter);
    reftables::SystemsTable systems(quiet);
    reftables::FrequenciesTable frequencies(quiet);
    const std::string dir = QDir(snapshot).filePath("").toStdString();
    // Declared out here because the upload and the read-back further down still use the table.
    TalkgroupSet talkgroups;
    std::optional<trunked::SystemValues> trunk;
    if (bank && QDir(snapshot).exists(kTalkgroupsFile)) {
        systems.openAtStart(dir);
        frequencies.openAtStart(dir);
        if (talkgroups.open(fileIn(snapshot, kTalkgroupsFile), false) && systems.isOpen()) {
            // `trunk` doubles as the sign that the tables could be opened: it stays without a
            // value if one could not, and the restore then stops before the scanner is touched.
            trunk = trunked::lookUpSystem(systems, kSnapshotSystem);
            // A bank that held no system has no type to put back, and no command clears one: its
            // lists and channels are restored under the first type (E2-800).
            if (!trunk) trunk = trunked::SystemValues{};
        }
    }
    if (!bank || !trunk) {
        g.stoppedBeforeUpload = true;
        g.error = QDir::toNativeSeparators(snapshot) + " cannot be read as a trunked bank snapshot.";
        return g;
    }
    const trunked::Bank chosen = *bank;
    trunked::UploadOptions o = trunked::initialUploadOptions(link.model());
    o.system = kSnapshotSystem;
    o.bankPosition = chosen.position;
    // The channels come back from the bank file through restoreChannelSnapshot instead. Enabled
    // scan lists and lock-outs are not in a snapshot, so the upload must not send or clear them.
    o.uploadFrequencies = false;
    o.uploadEnabledScanLists = false;
    o.uploadLockOuts = false;
    o.clearLockOutsFirst = false;
    // Slots filled since the snapshot was taken would otherwise survive where it has no record for
    // them.
    o.clearScanListsFirst = true;

    // What the snapshot could not read is left as the scanner has it: its slots are not cleared, and
    // the channels and list tags it lacks have no record to write.
    g.notRestored = unreadItems(snapshot);
    // "B3" keeps slot 3 of list B and "List B tag" keeps position 0, its tag. The patterns have to
    // match the wording of the unread list to the letter; an item they do not recognise, such as a
    // channel, is still named in the message but protects no slot.
    static const QRegularExpression slotItem(R"(^([A-J])(10|[1-9])$)"), listTag(R"(^List ([A-J]) tag$)");
    bool typeUnknown = false;
    for (const QString& item : g.notRestored) {
        if (const auto m = slotItem.match(item); m.hasMatch())
            o.keepWhenClearing.insert({char(m.captured(1).at(0).toLatin1()), m.captured(2).toInt()});
        else if (const auto t = listTag.match(item); t.hasMatch())
            o.keepWhenClearing.insert({char(t.captured(1).at(0).toLatin1()), 0});
        typeUnknown = typeUnknown || item == "Type and fleet map";
    }
    if (!g.notRestored.isEmpty())
        step("This snapshot is incomplete; it cannot bring back " + itemCount(g.notRestored.size()) +
             ", left as the scanner has them: " + itemList(g.notRestored));

    const QString channelFile = fileIn(snapshot, kChannelsFile);
    // These are the channels about to be overwritten, so the snapshot taken now keeps the same
    // ones and can undo this restore.
    const std::vector<int> channelList = channelsOfFile(channelFile);
    if (guard.snapshot) {
        TrunkedRead read;
        if (!takeBankSnapshot(g, guard, link, prompter, settings, chosen, channelList,
                              "Nothing was restored.", step, read)) {
            if (!read.ok) {
                g.stoppedBeforeUpload = true;
                g.error = snapshotFailedText(read.error);
            }
            return g;
        }
        // A type the old snapshot could not read stays as the scanner has it now.
        if (typeUnknown && !read.bank.type) {
            reftables::SystemsTable now(quiet);
            now.openAtStart(QDir(g.snapshotPath).filePath("").toStdString());
            // Read from the snapshot just published, so this works only when one was taken. If the
            // bank holds no system now, the lookup gives nothing, `typeUnknown` stays set and the
            // restore stops below.
            const auto current = now.isOpen() ? trunked::lookUpSystem(now, kSnapshotSystem) : std::nullopt;
            if (current) {
                trunk = current;
                typeUnknown = false;
            }
        }
    }
    // Comes before the channels are restored, so a stop here leaves the scanner unwritten.
    if (typeUnknown) {
        g.stoppedBeforeUpload = true;
        g.error = "The bank's type could not be read when this snapshot was taken, nor now: a restore "
                  "would have to guess it. Nothing was restored.";
        return g;
    }
    o.trunk = *trunk;
    // The fleet map belongs to type 1 only. This can switch the model's default off but not on.
    o.uploadFleetMap = o.uploadFleetMap && trunk->type == 1;
    if (!channelList.empty()) {
        // Open for the channels alone and closed again before the bank's upload, which is started
        // with the port closed just as in runGuardedTrunkedUpload.
        link.OpenScannerPort();
        GuardOptions channelGuard = guard;
        channelGuard.snapshot = false; // taken above, with the bank
        // The channels' read-back is one part of the bank's: "Verifying..." and the outcome are said
        // once, for both, after the bank's.
        bool verifying = false;
        const GuardedChannelUpload c = restoreChannelSnapshot(
            link, prompter, settings, channelFile, channelGuard, {}, [&](const QString& text) {
                // From "Verifying..." on, the channel restore's steps are held back. The text is
                // compared exactly, so it has to stay the same there and here.
                verifying = verifying || text == "Verifying...";
                if (!verifying) step(text);
            });
        link.CloseScannerPort();
        // Kept now, so that the bank's own results can be added behind them.
        g.differences = c.differences;
        g.unreadable = c.unreadable;
        // A scanner that went away or silent among the channels gets no bank written either; the stop
        // names the last channel it took.
        if (!c.upload.ran || c.upload.cancelled || !c.upload.answered ||
            c.upload.contact != scanner::Contact::Ok) {
            // Cancelling is tested first, then a lost port; what is left counts as no answer.
            g.outcome = c.upload.cancelled                           ? trunked::Outcome::Cancelled
                        : c.upload.contact == scanner::Contact::Lost ? trunked::Outcome::PortLost
                                                                     : trunked::Outcome::NoAnswer;
            g.finalStatus = c.upload.stoppedText();
            if (onStatus && !g.finalStatus.isEmpty()) onStatus(g.finalStatus);
            return g;
        }
        // Carried over so that the check before the bank's read-back sees it and skips that read.
        if (!c.verifyError.isEmpty()) g.verifyError = c.verifyError;
    }
    // Mainly tells the read-back which talkgroups were meant. Frequencies are switched off in `o`,
    // so the channels verified above are not compared a second time.
    TrunkedUploadRun run;
    run.talkgroups = &talkgroups.table;
    run.onStatus = onStatus;
    trunked::TrunkedUpload upload(link, run.talkgroups, nullptr, nullptr);
    upload.onStatus = onStatus;
    g.outcome = upload.run(o);
    g.completed = g.outcome == trunked::Outcome::Completed;
    if (guard.verify && g.completed) {
        step("Verifying...");
        // A channel read-back that failed is told instead; the bank is not read back after it.
        if (g.verifyError.isEmpty()) {
            QStringList unreadable;
            const Differences more =
                verifyTrunked(link, prompter, settings, o, run, &g.verifyError, unreadable);
            // Appended, not assigned, because the channels' differences are already in the list.
            g.differences.insert(g.differences.end(), more.begin(), more.end());
            g.unreadable += unreadable;
            g.verified = g.verifyError.isEmpty();
        }
        // Called for both cases: after a failed channel read-back `verified` is still false, so
        // the step shows that error instead of an outcome.
        verifyStep(g, step);
    }
    return g;
}

} // namespace qv::snapshots

// A trunked bank around an upload, against the in-process simulator: the snapshot keeps the bank
// and the channels the frequencies go to, the read-back passes or names the slot the scanner got
// wrong, and a restore brings the bank back.
#include "scanner/qstring_printer.h"
#include "trunked/trunked_fixture.h"

#include "snapshots/snapshot_folder.h"
#include "snapshots/trunked_snapshot.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace qv::snapshots {
namespace {

using trunked::Tables;

// The memory lines of a dump, without what the remote protocol cannot read back (and a restore
// therefore cannot put back): the lock-outs and the enabled scan lists; and without the fleet map
// of a bank that is not type 1, which the scanner does not use and no command clears.
QString memory(const sim::ScannerState& state) {
    QStringList out;
    for (QString line : sim::dumpText(state).section('\n', 2).split('\n')) {
        if (line.startsWith("  lockouts:")) continue;
        line.remove(QRegularExpression(" enabled=\"[^\"]*\""));
        if (!line.contains("type=1 ")) line.remove(QRegularExpression(" fleetmap=\\S+"));
        out << line;
    }
    return out.join('\n');
}

struct TrunkedSnapshots : ::testing::Test {
    Tables tables;
    core::SettingsStore settings{QString::fromStdString(tables.dir.file("settings.ini"))};
    trunked::Scanner scanner{tables.prompter, scanner::BC780XLT};
    QString data = QString::fromStdString(tables.dir.file("data"));
    trunked::UploadOptions options;

    void SetUp() override {
        trunked::addMetro(tables);
        options = trunked::initialUploadOptions(scanner::BC780XLT);
        options.system = "Metro";
        options.trunk = *trunked::lookUpSystem(tables.refs.systems, "Metro");
        options.bankPosition = 1; // B/2
        options.startChannel = 51;
        // What bank B and its channels held before.
        auto& s = scanner.sim.scanner.state();
        sim::TrunkBank& b = s.trunkBanks[1];
        b.type = 2;
        b.lists[0].ids[0] = "007777";
        // Centred and right-aligned tags: a restore gives them back with their leading blanks.
        b.lists[0].idTags[0] = "     OLD A1";
        b.lists[0].prioritySlot = 1;
        b.lists[2].tag = "      OLD LIST C";
        b.lists[2].ids[4] = "004444";
        b.lists[2].beepAlerts[4] = true;
        for (int n : {51, 55, 60}) {
            s.channels[size_t(n)].frequency = 1550000 + n;
            s.channels[size_t(n)].mode = "AM";
            s.channels[size_t(n)].tag = QString("OLD CH %1").arg(n);
        }
    }

    GuardedTrunkedUpload upload(bool snapshot) {
        TrunkedUploadRun run;
        run.talkgroups = &tables.talkgroups;
        run.frequencies = &tables.refs.frequencies.table();
        return runGuardedTrunkedUpload(scanner.link, tables.prompter, settings, options, run,
                                       {.snapshot = snapshot, .verify = true, .dataFolder = data}, {});
    }
};

TEST_F(TrunkedSnapshots, SnapshotKeepsTheBankVerifyPassesRestoreBringsItBack) {
    const QString before = memory(scanner.sim.scanner.state());
    const GuardedTrunkedUpload g = upload(true);
    ASSERT_FALSE(g.stoppedBeforeUpload) << g.error.toStdString();
    ASSERT_TRUE(g.completed);
    EXPECT_TRUE(g.verified) << g.verifyError.toStdString();
    for (const auto& d : g.differences)
        ADD_FAILURE() << differenceLine(d).toStdString();
    EXPECT_EQ(scanner.sim.scanner.state().trunkBanks[1].lists[0].ids[0], "012345");

    const auto list = listSnapshots(snapshotFolder(data));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].rangeText(), "Trunked bank B");
    const QDir set(g.snapshotPath);
    for (const char* f : {"TALKGRPS.DBF", "QVSYSTMS.DBF", "QVFREQS.DBF", "CHANNELS.DBF", "README.TXT"})
        EXPECT_TRUE(set.exists(f)) << f;
    // The old IDs with their tags, beep and priority, and the old type.
    engine::Table t;
    t.setPath(set.filePath("TALKGRPS.DBF").toStdString());
    t.open();
    const auto rows = Tables::rows(t, {"Talkgroup", "Bank", "Channel", "CH_Name", "CustomLog", "BeepAlert"});
    for (const char* row :
         {"Talkgroup=7777 Bank=A Channel=1 CH_Name=     OLD A1 CustomLog=T BeepAlert=F",
          "Talkgroup=4444 Bank=C Channel=5 CH_Name= CustomLog=F BeepAlert=T",
          "Talkgroup=ScanList AT Bank=C Channel=0 CH_Name=      OLD LIST C CustomLog=F BeepAlert=F",
          "Talkgroup=0 Bank=F Channel=2 CH_Name= CustomLog=F BeepAlert=F"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
    // Every slot and list tag of lists A to J, filled or empty.
    EXPECT_EQ(rows.size(), 110u);

    QStringList steps;
    const GuardedTrunkedUpload r =
        restoreTrunkedSnapshot(scanner.link, tables.prompter, settings, g.snapshotPath, {.dataFolder = data},
                               {}, [&](const QString& s) { steps << s; });
    ASSERT_FALSE(r.stoppedBeforeUpload) << r.error.toStdString();
    // Each step is said once: the channels' read-back is part of the bank's.
    ASSERT_EQ(steps.size(), 4) << steps.join('\n').toStdString();
    EXPECT_TRUE(steps[1].startsWith("Snapshot saved: "));
    EXPECT_EQ(steps.mid(2), (QStringList{"Verifying...", kVerifiedText}));
    EXPECT_TRUE(r.completed);
    EXPECT_TRUE(r.verified) << r.verifyError.toStdString();
    for (const auto& d : r.differences)
        ADD_FAILURE() << differenceLine(d).toStdString();
    EXPECT_EQ(memory(scanner.sim.scanner.state()), before);
    EXPECT_EQ(listSnapshots(snapshotFolder(data)).size(), 2u);
}

TEST_F(TrunkedSnapshots, ReadBackNamesTheSlotTheScannerGotWrong) {
    // The priority of list A slot 1 arrives as slot 2.
    scanner.sim.line.addFault({.kind = sim::Fault::Kind::AlterWrite, .match = "PI", .skip = 0, .count = 1});
    const GuardedTrunkedUpload g = upload(false);
    ASSERT_TRUE(g.completed);
    ASSERT_TRUE(g.verified) << g.verifyError.toStdString();
    ASSERT_EQ(g.differences.size(), 1u);
    EXPECT_EQ(g.differences[0], (Difference{"A1", "Priority", "True", "False"}));
}

// A BC245XLT that never reaches trunk tracking gives no IDs: what its bank holds is unknown, which
// must never be taken for empty lists.
struct UntrackedBank : ::testing::Test {
    Tables tables;
    core::SettingsStore settings{QString::fromStdString(tables.dir.file("settings.ini"))};
    trunked::Scanner scanner{tables.prompter, scanner::BC245XLT};
    QString data = QString::fromStdString(tables.dir.file("data"));
    trunked::UploadOptions options;
    QStringList steps;

    void SetUp() override {
        trunked::addMetro(tables);
        options = trunked::initialUploadOptions(scanner::BC245XLT);
        options.system = "Metro";
        options.trunk = *trunked::lookUpSystem(tables.refs.systems, "Metro");
        options.bankPosition = 1; // B/2
        options.startChannel = 31;
        sim::TrunkBank& b = scanner.sim.scanner.state().trunkBanks[1];
        b.type = 2;
        for (int n = 0; n < 35; ++n)
            b.lists[size_t(n / 10)].ids[size_t(n % 10)] = QString("%1").arg(1000 + n, 6, 10, QChar('0'));
        // The mode query goes unanswered, so no wait ever sees trunk tracking.
        scanner.sim.line.addFault({.kind = sim::Fault::Kind::NoReply, .match = "MD"});
    }
    QString lists() const {
        QStringList out;
        for (const auto& l : scanner.sim.scanner.state().trunkBanks[1].lists)
            out << QStringList(l.ids.begin(), l.ids.end()).join(',');
        return out.join(' ');
    }
    GuardedTrunkedUpload upload(IncompleteSnapshot incomplete) {
        TrunkedUploadRun run;
        run.talkgroups = &tables.talkgroups;
        run.frequencies = &tables.refs.frequencies.table();
        return runGuardedTrunkedUpload(
            scanner.link, tables.prompter, settings, options, run,
            {.snapshot = true, .verify = true, .dataFolder = data, .incomplete = incomplete},
            [this](const QString& s) { steps << s; });
    }
};

TEST_F(UntrackedBank, IdsThatCannotBeReadStopTheUploadAndAreNeverClearedOrCalledVerified) {
    const QString before = memory(scanner.sim.scanner.state());
    GuardedTrunkedUpload g = upload(IncompleteSnapshot::Refuse);
    EXPECT_TRUE(g.stoppedBeforeUpload);
    EXPECT_TRUE(g.snapshotIncomplete);
    for (const char* item : {"A1", "D5", "J10"})
        EXPECT_TRUE(g.snapshotUnread.contains(item)) << item;
    EXPECT_TRUE(g.error.startsWith("The snapshot could not read ")) << g.error.toStdString();
    EXPECT_TRUE(g.error.endsWith(" Nothing was uploaded.")) << g.error.toStdString();
    EXPECT_EQ(memory(scanner.sim.scanner.state()), before);
    EXPECT_TRUE(QDir(snapshotFolder(data))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());

    // Allowed, the upload goes on; its read-back cannot read the IDs either, and says so.
    g = upload(IncompleteSnapshot::Allow);
    ASSERT_TRUE(g.completed) << g.finalStatus.toStdString();
    ASSERT_TRUE(g.verified) << g.verifyError.toStdString();
    for (const auto& d : g.differences)
        ADD_FAILURE() << differenceLine(d).toStdString();
    EXPECT_TRUE(g.unreadable.contains("A1"));
    EXPECT_TRUE(steps.last().startsWith("Verify incomplete: ")) << steps.last().toStdString();
    const auto list = listSnapshots(snapshotFolder(data));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].unread.contains("J10"));
    EXPECT_TRUE(QFile::exists(QDir(g.snapshotPath).filePath("UNREAD.TXT")));

    // Its restore writes no slot it does not know, and verifies only what it wrote.
    const QString uploaded = lists();
    steps.clear();
    const GuardedTrunkedUpload r =
        restoreTrunkedSnapshot(scanner.link, tables.prompter, settings, g.snapshotPath,
                               {.dataFolder = data, .incomplete = IncompleteSnapshot::Allow}, {},
                               [this](const QString& s) { steps << s; });
    ASSERT_FALSE(r.stoppedBeforeUpload) << r.error.toStdString();
    EXPECT_TRUE(r.completed);
    EXPECT_TRUE(r.notRestored.contains("A1"));
    EXPECT_EQ(lists(), uploaded);
    EXPECT_EQ(scanner.sim.scanner.state().trunkBanks[1].type, 2) << "the type was read, so it comes back";
    EXPECT_FALSE(steps.contains(kVerifiedText)) << steps.join('\n').toStdString();
    EXPECT_EQ(steps.count("Verifying..."), 1) << steps.join('\n').toStdString();
    EXPECT_EQ(steps.last(), restoredExceptText(r.notRestored));
    EXPECT_TRUE(steps.last().startsWith("Verified what was restored; ")) << steps.last().toStdString();
}

} // namespace
} // namespace qv::snapshots

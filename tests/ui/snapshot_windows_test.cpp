// The snapshot options on the trunked upload window, the differences window a faulty write opens
// (and its CSV), and the restore window that lists the snapshot and writes it back.
#include "support/temp_dir.h"
#include "trunked/trunked_fixture.h"

#include "core/settings_store.h"
#include "snapshots/snapshot_folder.h"
#include "ui/snapshots/differences_form.h"
#include "ui/snapshots/restore_snapshot_form.h"
#include "ui/trunked/upload_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Runs uploads and restores against a simulated BC780XLT and compares three things: what the
// windows say, which snapshots were saved, and what the scanner's memory holds. Faults put on the
// simulated line make a write arrive wrong or a read go unanswered. Upload and restore windows
// share the same settings and data folder, so a snapshot saved by upload() is what the restore
// window lists next. Answers to questions must be queued in tables.prompter before the click that
// asks them.
struct SnapshotWindows : ::testing::Test {
    // Declared first because settings lives in its temporary folder and scanner uses its prompter.
    trunked::Tables tables;
    core::SettingsStore settings{QString::fromStdString(tables.dir.file("settings.ini"))};
    trunked::Scanner scanner{tables.prompter, scanner::BC780XLT, QString(), &settings};
    // Snapshots are not kept in the test's temporary folder. This path comes from the environment
    // and is the same for each test here.
    QString data = qEnvironmentVariable("QUORVANE_DATA_DIR");

    void SetUp() override {
        settings.WriteInteger("Scanner", "Scanner", scanner::BC780XLT);
        // The rate is taken from the simulated line, so both ends of the connection agree.
        settings.WriteInteger("Scanner", "Bits Per Second", scanner.sim.line.bitsPerSecond());
        trunked::addMetro(tables);
        // Snapshots left by an earlier test would upset the row counts that are checked below.
        QDir(snapshots::snapshotFolder(data)).removeRecursively();
    }
    template <typename T> static T* find(QWidget& w, const char* name) {
        T* child = w.findChild<T*>(name);
        EXPECT_TRUE(child) << name;
        return child;
    }
    void upload(ui::TUploadForm& window) {
        auto* systems = find<QComboBox>(window, "SystemsComboBox");
        systems->setCurrentIndex(systems->findText("Metro"));
        // setCurrentIndex does not count as a user's pick, so the window's handler is called
        // directly.
        window.SystemsComboBoxChange();
        // Row 2 is bank C, the same bank as trunkBanks[2] in the simulated scanner.
        find<QComboBox>(window, "UploadToBankComboBox")->setCurrentIndex(2);
        // The upload runs to its end inside this click, so callers can read the outcome on the
        // next line.
        QTest::mouseClick(find<QPushButton>(window, "UploadButton"), Qt::LeftButton);
    }
};

// Follows one altered write all the way: Fire is sent, FirX is stored, the read-back notices it,
// the grid shows it and the CSV records it. The fault has a count of 1, so it is used up by the
// first matching line.
TEST_F(SnapshotWindows, AFaultyWriteOpensTheDifferencesWindowWhichSavesCsv) {
    // The tag of list A slot 1 arrives with its last letter changed.
    scanner.sim.line.addFault(
        {.kind = sim::Fault::Kind::AlterWrite, .match = "TA I C A1", .skip = 0, .count = 1});
    ui::TUploadForm window(scanner.link, settings, &tables.talkgroups, &tables.refs.systems,
                           &tables.refs.frequencies.table());
    window.show();
    EXPECT_TRUE(find<QCheckBox>(window, "SnapshotBeforeUploadCheckBox")->isChecked());
    EXPECT_TRUE(find<QCheckBox>(window, "VerifyAfterUploadCheckBox")->isChecked());
    QStringList grid;
    const QString csv = QString::fromStdString(tables.dir.file("diff.csv"));
    // Stands in for running the dialog, which would otherwise wait for a user. It must be set
    // before the upload, and it copies the cells out while the form still exists.
    window.runDialog = [&](QDialog& d) {
        auto& form = static_cast<ui::TDifferencesForm&>(d);
        for (int r = 0; r < form.DifferencesGrid->rowCount(); ++r)
            for (int c = 0; c < 4; ++c)
                grid << form.DifferencesGrid->item(r, c)->text();
        // Replaces the file chooser with a fixed path in the temporary folder.
        form.chooseSaveFile = [&](const QString&) { return csv; };
        QTest::mouseClick(form.SaveCsvButton, Qt::LeftButton);
        return 0;
    };
    upload(window);
    // A difference found by the read-back does not turn the upload into a failed one. It is
    // reported separately in the snapshot label.
    EXPECT_EQ(window.lastOutcome(), trunked::Outcome::Completed);
    EXPECT_EQ(find<QLabel>(window, "StatusPanel")->text(), "Uploading Complete");
    EXPECT_EQ(grid, QStringList({"A1", "AlphaTag", "Fire", "FirX"}));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the line ends are compared exactly as they
    // were written.
    EXPECT_EQ(file.readAll(), "Channel or slot,Field,Meant,Scanner has\r\nA1,AlphaTag,Fire,FirX\r\n");
    EXPECT_EQ(find<QLabel>(window, "SnapshotStatusLabel")->text(), "Verify found 1 difference");
}

TEST_F(SnapshotWindows, OptionsAreRememberedAndTheRestoreWindowWritesTheSnapshotBack) {
    // Old contents in the first slot of list D in bank C. The upload has to clear them, and the
    // restore at the end has to bring them back.
    scanner.sim.scanner.state().trunkBanks[2].lists[3].ids[0] = "000999";
    scanner.sim.scanner.state().trunkBanks[2].lists[3].idTags[0] = "OLD";
    {
        // The block destroys this window before the next one is made, so the second can know the
        // options only from the settings.
        ui::TUploadForm window(scanner.link, settings, &tables.talkgroups, &tables.refs.systems,
                               &tables.refs.frequencies.table());
        window.show();
        find<QCheckBox>(window, "VerifyAfterUploadCheckBox")->setChecked(false);
        upload(window);
        // Only the first 16 characters, the fixed words and the space after them, are compared.
        // What follows depends on the snapshot.
        EXPECT_EQ(find<QLabel>(window, "SnapshotStatusLabel")->text().left(16), "Snapshot saved: ");
    }
    {
        ui::TUploadForm again(scanner.link, settings, &tables.talkgroups, &tables.refs.systems,
                              &tables.refs.frequencies.table());
        again.show();
        EXPECT_FALSE(find<QCheckBox>(again, "VerifyAfterUploadCheckBox")->isChecked());
        EXPECT_TRUE(find<QCheckBox>(again, "SnapshotBeforeUploadCheckBox")->isChecked());
    }
    // Metro's upload emptied this slot, so the old ID now exists only in the snapshot.
    EXPECT_TRUE(scanner.sim.scanner.state().trunkBanks[2].lists[3].ids[0].isEmpty());

    ui::TRestoreSnapshotForm restore(scanner.link, settings, data);
    restore.show();
    auto* grid = find<QTableWidget>(restore, "SnapshotsGrid");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 1)->text(), "BC780XLT");
    EXPECT_EQ(grid->item(0, 2)->text(), "Trunked bank C");
    // The read-back is one remembered choice for uploads and restores.
    auto* verify = find<QCheckBox>(restore, "VerifyAfterUploadCheckBox");
    EXPECT_FALSE(verify->isChecked());
    verify->setChecked(true);
    // The single Yes for the one question that the restore asks before it writes.
    tables.prompter.answers = {true};
    QTest::mouseClick(find<QPushButton>(restore, "RestoreButton"), Qt::LeftButton);
    EXPECT_EQ(tables.prompter.log.filter("question:").size(), 1)
        << tables.prompter.log.join("\n").toStdString();
    // This text depends on the box ticked above, since it reports the read-back as well as the
    // writing.
    EXPECT_EQ(find<QLabel>(restore, "StatusLabel")->text().toStdString(), "Restored and verified.")
        << tables.prompter.log.join("\n").toStdString();
    EXPECT_EQ(scanner.sim.scanner.state().trunkBanks[2].lists[3].ids[0], "000999");
    EXPECT_EQ(scanner.sim.scanner.state().trunkBanks[2].lists[3].idTags[0], "OLD");
    // The restore kept what it overwrote first.
    EXPECT_EQ(grid->rowCount(), 2);
}

TEST_F(SnapshotWindows, AnIncompleteSnapshotAsksBeforeUploadingAndIsMarkedInTheRestoreWindow) {
    // Bank C's list A tag goes unanswered, on the second try as well.
    scanner.sim.scanner.state().trunkBanks[2].lists[0].tag = "OLD TAG";
    // The count of 2 covers the first try and the repeat. With 1, the second try would get the tag
    // and the snapshot would be complete.
    scanner.sim.line.addFault({.kind = sim::Fault::Kind::NoReply, .match = "TA L C A", .count = 2});
    // The memory lines of a dump: the first two are the mode and the current channel.
    auto memory = [&] { return sim::dumpText(scanner.sim.scanner.state()).section('\n', 2).toStdString(); };
    // Taken before the upload, so that the answer No can be shown to leave the whole memory as it
    // was.
    const std::string before = memory();
    ui::TUploadForm window(scanner.link, settings, &tables.talkgroups, &tables.refs.systems,
                           &tables.refs.frequencies.table());
    window.show();
    tables.prompter.answers = {false};
    upload(window);
    const QStringList asked = tables.prompter.log.filter("question:");
    // Fatal on purpose, because the next checks read asked[0].
    ASSERT_EQ(asked.size(), 1) << tables.prompter.log.join("\n").toStdString();
    EXPECT_TRUE(
        asked[0].contains("could not read 1 item from the scanner, even on a second try: List A tag."))
        << asked[0].toStdString();
    EXPECT_TRUE(asked[0].endsWith("Upload anyway?"));
    // No said, nothing sent and nothing more to click away.
    EXPECT_TRUE(tables.prompter.log.filter("message:").isEmpty())
        << tables.prompter.log.join("\n").toStdString();
    EXPECT_EQ(find<QLabel>(window, "SnapshotStatusLabel")->text(), "Nothing was uploaded.");
    EXPECT_EQ(memory(), before);
    // The incomplete snapshot is not kept either when the upload is refused, which is why the
    // restore window further down lists just one.
    EXPECT_TRUE(snapshots::listSnapshots(snapshots::snapshotFolder(data)).empty());

    // The first fault was used up by the refused upload, so the same one is set again for the
    // second attempt, this time answered with Yes.
    scanner.sim.line.clearFaults();
    scanner.sim.line.addFault({.kind = sim::Fault::Kind::NoReply, .match = "TA L C A", .count = 2});
    tables.prompter.answers = {true};
    upload(window);
    EXPECT_EQ(window.lastOutcome(), trunked::Outcome::Completed);
    ui::TRestoreSnapshotForm restore(scanner.link, settings, data);
    restore.show();
    auto* grid = find<QTableWidget>(restore, "SnapshotsGrid");
    ASSERT_EQ(grid->rowCount(), 1);
    // Once the user goes ahead, the incomplete snapshot is saved all the same, and its row says
    // how many items are lacking.
    EXPECT_EQ(grid->item(0, 2)->text(), "Trunked bank C (incomplete: 1 item not read)");
}

} // namespace

// The Channel Manager window, found by objectName: the controls each model shows, the open state,
// Paste keeping the row's channel, a deletion packed at once, the Easy Add checks kept, the port
// opened only for a scanner operation, Enter, Escape and the record keys.
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"
#include "ui/channels/channel_manager_form.h"
#include "ui/channels/cm_find_dialog_box.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// Drives the Channel Manager form against an in-process simulated scanner, with settings in a
// temporary directory and a scripted prompter answering in the user's place. The nested Window
// joins simulator, link and form for one model. Tests create a bank file through New1Click, change
// rows through ChannelTable, and then look at widgets, table and simulated line. Where a test has
// moved or filled the table directly, it calls syncFromTable before it reads or types into the
// edits. One settings store serves all the windows of a test, so a later window can find what an
// earlier one stored.
struct ChannelManagerWindow : ::testing::Test {
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;

    // Member order matters: link is built on sim's transport and clock, and form on link. They are
    // constructed in this order and destroyed in reverse, so nothing outlives what it refers to.
    struct Window {
        sim::InProcessScanner sim;
        scanner::ScannerLink link;
        ui::TChannelManagerForm form;
        // The link gets null where the port test passes the settings store, which is why model and
        // speed are set by hand in the body.
        Window(int model, const QString& name, core::SettingsStore& s, core::Prompter& p)
            : sim(model, name), link(sim.transport, p, nullptr, &sim.clock), form(s, p, link) {
            link.setModel(model);
            // The speed is read from the simulated line, so both ends agree whatever the model's
            // rate is.
            link.setSpeed(sim.line.bitsPerSecond());
            // A scanner that has named itself already: the window opens no port of its own.
            link.OpenScannerPort();
            form.show();
        }
        // Closes the form while link and sim still exist; the members are destroyed only after
        // this body has run.
        ~Window() { form.close(); }
    };
};

// Builds one window per model on the shared settings and compares which optional controls it
// offers.
TEST_F(ChannelManagerWindow, ShowsTheControlsTheModelHas) {
    // The flags say which controls must be offered, and channels is the value the upload's stop
    // field must start with.
    struct Case {
        int model;
        const char* name;
        bool tones, steps, attenuate, delayAmounts, bankTags;
        int channels;
    };
    // The last two rows share a model constant and differ only in name: BC785D offers delay
    // amounts and BC250D does not, so the form has to look at the scanner's name as well as its
    // model.
    const Case cases[] = {
        {scanner::BC895XLT, "BC895XLT", true, false, false, false, false, 300},
        {scanner::BC245XLT, "BC245XLT", false, false, false, false, false, 300},
        {scanner::BC780XLT, "BC780XLT", true, true, true, true, true, 500},
        {scanner::BC250Family, "BC785D", true, true, true, true, true, 1000},
        {scanner::BC250Family, "BC250D", true, true, true, false, true, 1000},
    };
    for (const auto& c : cases) {
        // Adds the scanner's name to a failure, as the same expectations run for each row.
        SCOPED_TRACE(c.name);
        Window w(c.model, c.name, settings, prompter);
        auto& f = w.form;
        // isHidden asks about the control itself. isVisible would also be false for a control
        // whose parent is not showing, for instance on a tab page at the back.
        EXPECT_EQ(!f.TonesDBComboBox->isHidden(), c.tones);
        EXPECT_EQ(!f.StepSizeDBComboBox->isHidden(), c.steps);
        EXPECT_EQ(!f.AttenuateDBCheckBox->isHidden(), c.attenuate);
        EXPECT_EQ(!f.DelayAmountDBComboBox->isHidden(), c.delayAmounts);
        EXPECT_EQ(!f.DownloadBankAlphaTagsCheckBox->isHidden(), c.bankTags);
        EXPECT_EQ(f.DownloadBankAlphaTagsCheckBox->isChecked(), c.bankTags)
            << "hidden options stay unchecked";
        EXPECT_EQ(f.UploadStoppingAtSpinEdit->value(), c.channels);
    }
}

// Follows one bank file from no file open, through two rows and a paste, to a deletion that leaves
// one row.
TEST_F(ChannelManagerWindow, OpenStatePasteAndDeletion) {
    Window w(scanner::BC780XLT, "BC780XLT", settings, prompter);
    auto& f = w.form;
    EXPECT_EQ(f.DBStatusLabel->text(), "No file open: Choose FILE|NEW or FILE|OPEN to open a file.");
    EXPECT_FALSE(f.UploadButton->isEnabled());
    EXPECT_FALSE(f.action("MassChange1")->isEnabled());
    // Answers for the file dialog: checks the name the form proposes, then returns a path in the
    // temporary directory.
    f.chooseSaveFile = [this](const QString& proposed, int*) {
        EXPECT_EQ(proposed, "CHFILE1.DBF");
        return QString::fromStdString(dir.file("CHFILE1.DBF"));
    };
    f.New1Click();
    // An ASSERT, because the rest of the test works on this table.
    ASSERT_TRUE(f.bankFile().isOpen());
    EXPECT_EQ(f.DBStatusLabel->text(), "Ready...");
    EXPECT_TRUE(f.UploadButton->isEnabled());
    EXPECT_EQ(f.windowTitle(), "Channel Manager - CHFILE1.DBF");

    auto& t = f.ChannelTable();
    for (int n : {1, 2}) {
        // InsertRecord1Click starts the row and Post stores it, so the fields have to be set
        // between the two.
        f.InsertRecord1Click();
        t.setInteger("Channel", n);
        t.setString("Frequency", n == 1 ? "151.0" : "152.0");
        t.setString("AlphaTag", n == 1 ? "ONE" : "TWO");
        t.Post();
    }
    f.syncFromTable();
    t.First();
    f.syncFromTable();
    EXPECT_EQ(f.AlphaTagDBEdit->text(), "ONE");
    // The row was given 151.0 and reads back with four decimals.
    EXPECT_EQ(f.FrequencyDBEdit->text(), "151.0000");
    // Copies row 1 and pastes it over row 2. After Post both rows carry the tag ONE, while the
    // channels are still 1 and 2.
    f.Copy1Click();
    t.Next();
    f.syncFromTable();
    f.Paste1Click();
    t.Post();
    EXPECT_EQ(t.getInteger("Channel"), 2) << "paste keeps the row's channel";
    EXPECT_EQ(t.getString("AlphaTag"), "ONE");

    f.DeleteRecord1Click(false);
    EXPECT_EQ(t.RecCount(), 1) << "a single deletion is packed at once";
    // The grid's model has to follow the table: two rows before the deletion, one in both
    // afterwards.
    EXPECT_EQ(f.DBGrid1->model()->rowCount(), 1);
}

TEST_F(ChannelManagerWindow, EasyAddChecksAreStoredEachUnderItsName) {
    {
        // The inner scope closes and destroys this window before the next is built, so the check
        // has to come back from the settings store.
        Window w(scanner::BC780XLT, "BC780XLT", settings, prompter);
        w.form.action("RememberStepSize1")->trigger();
    }
    Window again(scanner::BC780XLT, "BC780XLT", settings, prompter);
    EXPECT_TRUE(again.form.action("RememberStepSize1")->isChecked());
    // A check that was never triggered stays off, which shows that the two options do not share
    // one stored value.
    EXPECT_FALSE(again.form.action("RememberMode1")->isChecked());
}

// The detail under a message, which names the port and where to choose another.
struct DetailPrompter : core::ScriptedPrompter {
    QStringList details;
    // Keeps the detail and then passes the message on, so that the base class still logs it. The
    // log entry holds the text without the detail, hence the separate list.
    void message(const QString& text, Icon icon, const QString& caption, const QString& detail) override {
        details << detail;
        ScriptedPrompter::message(text, icon, caption, detail);
    }
};

// Builds its parts by hand, since the Window helper opens the port in its constructor.
TEST_F(ChannelManagerWindow, ThePortOpensOnlyForAScannerOperation) {
    // This link is given the settings store, so model and port name are written before it is
    // built.
    settings.WriteInteger("Scanner", "Scanner", scanner::BC780XLT);
    settings.WriteString("Scanner", "Com Port", "/dev/ttyUSB0");
    DetailPrompter p;
    sim::InProcessScanner sim(scanner::BC780XLT, "BC780XLT");
    // Makes opening the port fail with this reason until the failure is taken back further down.
    sim.transport.failOpen({scanner::OpenFailure::Kind::NotFound, "No such file or directory"});
    scanner::ScannerLink link(sim.transport, p, &settings, &sim.clock);
    ui::TChannelManagerForm f(settings, p, link);
    f.chooseSaveFile = [this](const QString&, int*) { return QString::fromStdString(dir.file("CH.DBF")); };
    f.show();
    f.New1Click();
    EXPECT_TRUE(p.log.isEmpty()) << p.log.join('|').toStdString();
    EXPECT_TRUE(sim.transport.openedNames.isEmpty()) << "editing needs no scanner";

    // A download with the port missing says which port and where to choose it, and writes nothing.
    f.DownLoadButton->click();
    EXPECT_EQ(p.log, QStringList{"message: Cannot Open Communication Port."});
    ASSERT_EQ(p.details.size(), 1);
    // The detail starts with the configured port name followed by the transport's own reason.
    EXPECT_TRUE(p.details[0].startsWith("/dev/ttyUSB0: No such file or directory"))
        << p.details[0].toStdString();
    EXPECT_TRUE(p.details[0].contains("Scanner Configuration")) << p.details[0].toStdString();
    EXPECT_TRUE(p.details[0].contains("simulated scanners")) << p.details[0].toStdString();
    EXPECT_EQ(f.ChannelTable().RecCount(), 0);
    EXPECT_EQ(sim.line.commandCount(), 0);
    EXPECT_TRUE(f.DownLoadButton->isEnabled()) << "the window is ready for another try";

    // With the port there, the operation opens it and lets it go again when done.
    sim.transport.failOpen({});
    // The message of the failed attempt would otherwise still be in the log and fail the check
    // below.
    p.log.clear();
    // Two channels are enough to make the scanner line busy, and they keep the download short.
    f.StartAtChannelSpinEdit->setValue(1);
    f.StopAtChannelSpinEdit->setValue(2);
    f.DownLoadButton->click();
    EXPECT_FALSE(p.log.contains("message: Cannot Open Communication Port.")) << p.log.join('|').toStdString();
    EXPECT_GT(sim.line.commandCount(), 0);
    EXPECT_FALSE(link.isOpen()) << "closed when the download ends";
    f.close();
}

// Takes one stored row through an edit dropped, two edits posted and an insertion dropped, with
// the window open throughout; only the last Escape closes it.
TEST_F(ChannelManagerWindow, EnterPostsEscapeDropsTheEditFirstAndClosesOnlyAfterwards) {
    Window w(scanner::BC780XLT, "BC780XLT", settings, prompter);
    auto& f = w.form;
    f.chooseSaveFile = [this](const QString&, int*) { return QString::fromStdString(dir.file("CH.DBF")); };
    f.New1Click();
    auto& t = f.ChannelTable();
    f.InsertRecord1Click();
    t.setInteger("Channel", 5);
    t.setString("Frequency", "151.0");
    t.Post();
    f.syncFromTable();
    // Counts closings: it has to stay at 0 until the final Escape.
    QSignalSpy finished(&f, &QDialog::finished);

    // A row being changed: Escape puts the stored values back, the window stays.
    QTest::keyClicks(f.AlphaTagDBEdit, "TYPED");
    // Typing alone must have put the row in Edit state. In Browse state the Escape that follows
    // would close the window instead.
    ASSERT_EQ(t.state(), engine::Table::State::Edit);
    QTest::keyClick(f.AlphaTagDBEdit, Qt::Key_Escape);
    EXPECT_EQ(t.state(), engine::Table::State::Browse);
    // The row was posted without an alpha tag, so the stored value to return to is empty.
    EXPECT_EQ(t.getString("AlphaTag"), "");
    EXPECT_EQ(f.AlphaTagDBEdit->text(), "");
    EXPECT_EQ(finished.count(), 0);

    // As in the main window, Enter posts the row from a text field and from a list (its own
    // list closed), and leaves the window open.
    QTest::keyClicks(f.AlphaTagDBEdit, "POSTED");
    QTest::keyClick(f.AlphaTagDBEdit, Qt::Key_Return);
    EXPECT_EQ(t.state(), engine::Table::State::Browse);
    EXPECT_EQ(t.getString("AlphaTag"), "POSTED");
    QTest::keyClicks(f.UserDBComboBox->lineEdit(), "Fire");
    // The keypad's Enter is a different Qt key from Return, which the text field was tried with;
    // both have to post.
    QTest::keyClick(f.UserDBComboBox->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(t.state(), engine::Table::State::Browse);
    EXPECT_EQ(t.getString("User"), "Fire");
    EXPECT_EQ(finished.count(), 0);

    // A new row not yet posted: Escape drops it.
    f.InsertRecord1Click();
    QTest::keyClicks(f.FrequencyDBEdit, "152");
    QTest::keyClick(f.FrequencyDBEdit, Qt::Key_Escape);
    EXPECT_EQ(t.state(), engine::Table::State::Browse);
    // The dropped insertion leaves no trace in the count: only channel 5 remains.
    EXPECT_EQ(t.RecCount(), 1);
    EXPECT_EQ(finished.count(), 0);

    // Nothing being edited: Escape closes.
    QTest::keyClick(f.FrequencyDBEdit, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ChannelManagerWindow, AnUploadTakesTheFindsWordOffTheStatusLine) {
    Window w(scanner::BC780XLT, "BC780XLT", settings, prompter);
    auto& f = w.form;
    f.chooseSaveFile = [this](const QString&, int*) { return QString::fromStdString(dir.file("CH.DBF")); };
    f.New1Click();
    auto& t = f.ChannelTable();
    f.InsertRecord1Click();
    t.setInteger("Channel", 5);
    t.setString("Frequency", "151.0");
    t.Post();
    // Plays the user in the find box: fills in 151, clicks OK and hands back the result. The cast
    // holds because Find1Click is the only call made while this hook is set.
    f.runDialog = [](QDialog& d) {
        auto& find = static_cast<ui::TMyCMFindDialogBox&>(d);
        find.FindFrequencyEdit->setText("151");
        find.OKButton->click();
        return find.result();
    };
    f.Find1Click();
    // An ASSERT, because the later check proves something only if the word was there first.
    ASSERT_EQ(f.DBStatusLabel->text(), "Found");
    // Replaces the hook before the upload, as the previous one would cast any dialog it received
    // to the find box.
    f.runDialog = [](QDialog&) { return int(QDialog::Rejected); };
    f.UploadButton->click();
    EXPECT_EQ(f.DBStatusLabel->text(), "Ready...");
}

// After an upload the status bar says what was written and what was passed over as unchanged: a
// run that had nothing to write says so rather than nothing.
TEST_F(ChannelManagerWindow, AnUploadSaysWhatItWroteAndWhatWasUnchanged) {
    Window w(scanner::BC780XLT, "BC780XLT", settings, prompter);
    auto& f = w.form;
    f.chooseSaveFile = [this](const QString&, int*) { return QString::fromStdString(dir.file("CH.DBF")); };
    f.New1Click();
    auto& t = f.ChannelTable();
    f.InsertRecord1Click();
    t.setInteger("Channel", 5);
    t.setString("Frequency", "151.0");
    t.setString("Mode", "FM");
    t.Post();
    // The first run has no earlier upload to compare with and writes the row. The second finds the
    // same row again and, with the write-all box off, passes it over: 1 and 0 become 0 and 1.
    f.snapshotOptions.snapshot->setChecked(true);
    f.WriteAllChannelsCheckBox->setChecked(false);
    f.UploadButton->click();
    EXPECT_EQ(f.UploadStatusPanel[1]->text(), "1 channel written, 0 unchanged");
    f.UploadButton->click();
    EXPECT_EQ(f.UploadStatusPanel[1]->text(), "0 channels written, 1 unchanged");
}

TEST_F(ChannelManagerWindow, RecordKeysAreTheMainWindowsAndTheMenusSayThem) {
    Window w(scanner::BC780XLT, "BC780XLT", settings, prompter);
    auto& f = w.form;
    // Ctrl+C and Ctrl+V stay with the fields' text.
    EXPECT_EQ(f.action("Copy1")->shortcut(), QKeySequence("Ctrl+Shift+C"));
    EXPECT_EQ(f.action("Paste1")->shortcut(), QKeySequence("Ctrl+Shift+V"));
    // The ampersand marks the letter underlined in the menu and is part of the text compared.
    EXPECT_EQ(f.action("Copy1")->text(), "&Copy Record");
    EXPECT_EQ(f.action("Paste1")->text(), "&Paste Record");
    EXPECT_EQ(f.action("SaveAs1")->text(), "Save &As...");
    EXPECT_EQ(f.action("Close1")->text(), "&Close");
}

} // namespace

// The Channel Manager window, found by objectName: the controls each model shows, the open state,
// Paste keeping the row's channel, a deletion packed at once, and the Easy Add checks kept.
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"
#include "ui/channels/channel_manager_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <gtest/gtest.h>

using namespace qv;

namespace {

struct ChannelManagerWindow : ::testing::Test {
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;

    struct Window {
        sim::InProcessScanner sim;
        scanner::ScannerLink link;
        ui::TChannelManagerForm form;
        Window(int model, const QString& name, core::SettingsStore& s, core::Prompter& p)
            : sim(model, name), link(sim.transport, p, nullptr, &sim.clock), form(s, p, link) {
            link.setModel(model);
            link.setSpeed(sim.line.bitsPerSecond());
            form.show();
        }
        ~Window() { form.close(); }
    };
};

TEST_F(ChannelManagerWindow, ShowsTheControlsTheModelHas) {
    struct Case {
        int model;
        const char* name;
        bool tones, steps, attenuate, delayAmounts, bankTags;
        int channels;
    };
    const Case cases[] = {
        {scanner::BC895XLT, "BC895XLT", true, false, false, false, false, 300},
        {scanner::BC245XLT, "BC245XLT", false, false, false, false, false, 300},
        {scanner::BC780XLT, "BC780XLT", true, true, true, true, true, 500},
        {scanner::BC250Family, "BC785D", true, true, true, true, true, 1000},
        {scanner::BC250Family, "BC250D", true, true, true, false, true, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(c.model, c.name, settings, prompter);
        auto& f = w.form;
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

TEST_F(ChannelManagerWindow, OpenStatePasteAndDeletion) {
    Window w(scanner::BC780XLT, "BC780XLT", settings, prompter);
    auto& f = w.form;
    EXPECT_EQ(f.DBStatusLabel->text(), "No file open: Choose FILE|NEW or FILE|OPEN to open a file.");
    EXPECT_FALSE(f.UploadButton->isEnabled());
    EXPECT_FALSE(f.action("MassChange1")->isEnabled());
    f.chooseSaveFile = [this](const QString& proposed, int*) {
        EXPECT_EQ(proposed, "CHFILE1.DBF");
        return QString::fromStdString(dir.file("CHFILE1.DBF"));
    };
    f.New1Click();
    ASSERT_TRUE(f.bankFile().isOpen());
    EXPECT_EQ(f.DBStatusLabel->text(), "Ready...");
    EXPECT_TRUE(f.UploadButton->isEnabled());
    EXPECT_EQ(f.windowTitle(), "Channel Manager - CHFILE1.DBF");

    auto& t = f.ChannelTable();
    for (int n : {1, 2}) {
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
    EXPECT_EQ(f.FrequencyDBEdit->text(), "151.0000");
    f.Copy1Click();
    t.Next();
    f.syncFromTable();
    f.Paste1Click();
    t.Post();
    EXPECT_EQ(t.getInteger("Channel"), 2) << "paste keeps the row's channel";
    EXPECT_EQ(t.getString("AlphaTag"), "ONE");

    f.DeleteRecord1Click(false);
    EXPECT_EQ(t.RecCount(), 1) << "a single deletion is packed at once";
    EXPECT_EQ(f.DBGrid1->model()->rowCount(), 1);
}

TEST_F(ChannelManagerWindow, EasyAddChecksAreStoredEachUnderItsName) {
    {
        Window w(scanner::BC780XLT, "BC780XLT", settings, prompter);
        w.form.action("RememberStepSize1")->trigger();
    }
    Window again(scanner::BC780XLT, "BC780XLT", settings, prompter);
    EXPECT_TRUE(again.form.action("RememberStepSize1")->isChecked());
    EXPECT_FALSE(again.form.action("RememberMode1")->isChecked());
}

} // namespace

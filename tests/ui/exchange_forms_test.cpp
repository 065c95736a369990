/*
 * Exercises the report, colour, import and frequency dialogs and the menu commands that open them.
 * The plain tests build a form directly, set its widgets, call the click handlers and read back
 * the result, the settings or the prompter's log. The ExchangeWindows tests start a main window,
 * attach the exchange commands to it and answer each dialog or file choice through a callback that
 * must be in place before the command runs. Messages collect in the prompter's log, so tests that
 * compare the whole log clear it before the step they look at.
 */
#include "talkgroup_window_fixture.h"

#include "exchange/report_settings.h"
#include "exchange/save_as.h"
#include "ui/exchange/color_form.h"
#include "ui/exchange/exchange_commands.h"
#include "ui/exchange/field_drop.h"
#include "ui/exchange/frequency_import_form.h"
#include "ui/exchange/import_form.h"
#include "ui/exchange/report_configuration_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <fstream>

namespace qv::test {
namespace {

using ui::TReportConfigurationForm;

// A round trip through the form: values go from the ini file into the settings, from there into
// the widgets, and back on OK. A field that the form loads but fails to write back, or rewrites in
// another notation, breaks one of the two comparisons.
TEST(ReportConfigurationForm, OkWithoutChangesWritesBackWhatWasStored) {
    TempDir dir;
    core::SettingsStore store(QString::fromStdString(dir.file("s.ini")));
    exchange::ReportSettings stored;
    stored.title1 = "Club <B>page</B>";
    stored.heading2 = 4;
    stored.includeNotes = true;
    stored.includeTableOfContents = false;
    stored.includeExtra[exchange::ReportSettings::Lockout] = true;
    stored.backgroundColor = "12AB9F";
    stored.frequencyWidths[3] = 222;
    stored.extraWidths[6] = 80;
    stored.lockoutUnchecked = "no";
    stored.save(store);
    exchange::ReportSettings settings;
    settings.load(store);
    TReportConfigurationForm form(settings, store);
    form.BitBtn2Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(settings, stored);
    // A fresh object is loaded here, so this comparison covers what OK wrote to the store and not
    // just the settings object in memory.
    exchange::ReportSettings reread;
    reread.load(store);
    EXPECT_EQ(reread, stored);
}

// Two forms run one after the other on the same settings and store. The cancelled one comes first,
// because its checks rely on both still being untouched.
TEST(ReportConfigurationForm, OkTakesTheEditsAndCancelChangesNothing) {
    TempDir dir;
    core::SettingsStore store(QString::fromStdString(dir.file("s.ini")));
    exchange::ReportSettings settings;
    {
        TReportConfigurationForm form(settings, store);
        // Stands in for the colour picker. An optional holding a colour means the user confirmed
        // one; red, 255/0/0, is later expected as the text FF0000, without a leading #.
        form.chooseColor = [](const QColor&) { return std::optional<QColor>(QColor(255, 0, 0)); };
        form.Panel5Click();
        form.LinkColorLabelClick();
        form.CustomCheckedEdit->setText("Confirmed");
        form.HeaderControl2->resizeSection(0, 140);
        form.ReportTitleHeadingCombobox->setCurrentIndex(0);
        form.IncludeExtra[exchange::ReportSettings::DateField]->setChecked(true);
        form.reject(); // Cancel
    }
    EXPECT_EQ(settings, exchange::ReportSettings{});
    // The fallback "none" comes back only if the key is absent, so this shows that Cancel wrote no
    // background colour at all.
    EXPECT_EQ(store.ReadString(exchange::kReportSection, "Background Color", "none"), "none");

    TReportConfigurationForm form(settings, store);
    form.chooseColor = [](const QColor&) { return std::optional<QColor>(QColor(255, 0, 0)); };
    form.Panel5Click();
    form.CustomCheckedEdit->setText("Confirmed");
    form.HeaderControl2->resizeSection(0, 140);
    form.IncludeExtra[exchange::ReportSettings::DateField]->setChecked(true);
    // Puts the mailto link into the second title, which is checked below by its opening text only.
    form.SendUpdatesClick();
    form.BitBtn2Click();
    EXPECT_EQ(settings.backgroundColor, "FF0000");
    // The custom text keeps five characters: "Confirmed" is stored as "Confi", both in the
    // settings and in the ini file.
    EXPECT_EQ(settings.customChecked, "Confi");
    EXPECT_EQ(settings.talkgroupWidths[0], 140);
    EXPECT_TRUE(settings.includeExtra[exchange::ReportSettings::DateField]);
    EXPECT_TRUE(settings.title2.startsWith("Send updates to: <A HREF=\"mailto:"));
    EXPECT_EQ(store.ReadString(exchange::kReportSection, "Background Color", ""), "FF0000");
    EXPECT_EQ(store.ReadString(exchange::kReportSection, "Custom Checked", ""), "Confi");
    // Section 0 of the header control maps to the first talkgroup width and to this key. A missing
    // key would read as 0, not 140.
    EXPECT_EQ(store.ReadInteger(exchange::kReportSection, "TTalkgroupWidth", 0), 140);
    // The custom colours are saved once a background colour was confirmed.
    EXPECT_FALSE(store.ReadString("Custom Colors", "0", "").isEmpty());
}

TEST(ColorForm, ReturnsTheChosenNumberOrMinusOne) {
    // The last two rows both expect -1 for different reasons: one accepts with nothing selected,
    // the other selects row 12 but rejects the dialog. Row 0 must stay distinct from "no choice".
    struct Case {
        int row; // -1: nothing selected
        bool ok;
        int expected;
    } cases[] = {{0, true, 0}, {31, true, 31}, {4, true, 4}, {-1, true, -1}, {12, false, -1}};
    for (const auto& c : cases) {
        // The callback takes the place of showing the dialog: it receives the form, makes the
        // selection and returns the dialog's result code, from which ChooseGrpColor works out its
        // number.
        const int got = ui::ChooseGrpColor(nullptr, [&c](QDialog& d) {
            auto& form = static_cast<ui::TColorForm&>(d);
            EXPECT_EQ(form.ColorListBox->count(), 32);
            EXPECT_TRUE(form.ColorListBox->selectedItems().isEmpty()); // opens with nothing chosen
            // For row -1 there is no list item; item() would return null, so the selection is
            // skipped.
            if (c.row >= 0) form.ColorListBox->item(c.row)->setSelected(true);
            return c.ok ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        EXPECT_EQ(got, c.expected) << c.row;
    }
    ui::TColorForm form;
    EXPECT_EQ(form.ColorListBox->item(31)->text(), "Flash BRIGHTWHITE");
}

// Adds the exchange commands to the talkgroup window fixture. As a member of the derived fixture,
// the command object is destroyed before the base members it was built from.
struct ExchangeWindows : TalkgroupWindow {
    std::unique_ptr<ui::ExchangeCommands> commands;
    // The base start has to run first, because the commands are constructed on the form and the
    // settings. Taking over the form's dialog runner lets nextDialog answer the dialogs that the
    // commands open.
    void start() {
        TalkgroupWindow::start();
        commands = std::make_unique<ui::ExchangeCommands>(*form, ui::ExchangeTables{}, *settings, prompter);
        commands->runDialog = form->runDialog;
        commands->hookMenus();
    }
    // Reads in binary mode, so line endings arrive unchanged. A file that does not exist gives an
    // empty string, which makes the content checks fail instead of throwing.
    std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// The steps build on each other: club.HTM from the first save is the existing file the overwrite
// question needs, and saving as DBF comes last because it makes the copy the open table.
TEST_F(ExchangeWindows, SaveAsRoutesByExtensionAndRefusesTheOpenFile) {
    start();
    EXPECT_TRUE(form->action(ui::Command::SaveAs)->isEnabled());
    EXPECT_TRUE(form->action(ui::Command::Import)->isEnabled());
    EXPECT_TRUE(form->action(ui::Command::HTMLSettings)->isEnabled());
    std::pair<QString, int> next;
    // The lambda holds a reference to next, so assigning a new name and filter is enough to
    // prepare each following save. Filter numbers count from 1.
    commands->chooseSaveFile = [&next] { return std::optional(next); };

    next = {QString::fromStdString(dir.file("club")), 2}; // no extension, HTML filter
    commands->SaveAs1Click();
    EXPECT_NE(slurp(dir.file("club.HTM")).find("<TD Width=75>4123</TD>"), std::string::npos);
    next = {QString::fromStdString(dir.file("club")), 5}; // All: nothing
    commands->SaveAs1Click();
    EXPECT_FALSE(std::filesystem::exists(dir.file("club")));
    // The group-file filter as the save dialog hands it back (without the blank its text ends
    // with) and a name without extension: NAMEGRP.TXT, the form the import recognises.
    {
        // Qt's own dialog is used so that selecting a filter and reading it back does not depend
        // on the platform's file dialog.
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setNameFilters(exchange::saveFilters());
        dialog.selectNameFilter(exchange::saveFilters()[2].trimmed()); // the entry the user picks
        next = {QString::fromStdString(dir.file("club")),
                exchange::saveFilterIndex(dialog.selectedNameFilter())};
    }
    // Entry 2 of the zero-based filter list is filter number 3.
    EXPECT_EQ(next.second, 3);
    commands->SaveAs1Click();
    // The talkgroup is written as four hexadecimal digits: 100 is 6 * 16 + 4, hence 0064. The
    // ending GRP.TXT is joined straight onto the typed name.
    EXPECT_NE(slurp(dir.file("clubGRP.TXT")).find("0064,"), std::string::npos); // talkgroup 100
    // The extension decides here, not the filter: number 1 is also passed for COPY.DBF below, yet
    // this name produces comma-separated text.
    next = {QString::fromStdString(dir.file("list.csv")), 1};
    commands->SaveAs1Click();
    EXPECT_EQ(slurp(dir.file("list.csv")).substr(0, 10), "Metro,100,");
    EXPECT_TRUE(form->menuBar()->isEnabled());

    // The path is lower-cased on purpose. The open file must be recognised regardless of case,
    // even where the file system would treat the two spellings as different files.
    next = {QString::fromStdString(path).toLower(), 2};
    prompter.log.clear();
    commands->SaveAs1Click();
    EXPECT_EQ(prompter.log, QStringList{"message: Cannot copy file to itself."});

    // An added extension that names an existing file is asked about.
    next = {QString::fromStdString(dir.file("club")), 2};
    // Answers the overwrite question with No. The log must then hold the question alone, with no
    // further message after it.
    prompter.answers = {false};
    prompter.log.clear();
    commands->SaveAs1Click();
    ASSERT_EQ(prompter.log.size(), 1);
    EXPECT_TRUE(prompter.log[0].startsWith("question: ")) << prompter.log[0].toStdString();

    next = {QString::fromStdString(dir.file("COPY.DBF")), 1};
    commands->SaveAs1Click();
    EXPECT_EQ(form->Table1().fileName(), "COPY.DBF");
    EXPECT_TRUE(form->windowTitle().endsWith("COPY.DBF")) << form->windowTitle().toStdString();
}

TEST_F(ExchangeWindows, ImportWindowTakesDroppedPositionsAndAddsTheLines) {
    start();
    const std::string file = dir.file("in.txt");
    std::ofstream(file, std::ios::binary) << "500\tFire\r\n501\tEMS\r\n";
    form->chooseOpenFile = [&file] { return QString::fromStdString(file); };
    // The reference is taken before the import and read after it, which works because the commands
    // keep using this same form object.
    auto& importForm = *commands->importForm();
    // Runs inside Import1Click, in place of the user. The sample has two tab-separated columns, so
    // two available fields are expected.
    nextDialog = [](QDialog& d) {
        auto& f = static_cast<ui::TImportForm&>(d);
        EXPECT_EQ(f.AvailableFieldsListBox->count(), 2);
        EXPECT_TRUE(f.AvailableFieldsListBox->isEnabled());
        // The drop takes a zero-based list row but writes a one-based position: row 0 becomes "1"
        // and row 1 becomes "2", as checked after the import.
        ui::FieldDrop::Edit1DragDrop(f.Edit[exchange::ITalkgroup], 0);
        ui::FieldDrop::Edit1DragDrop(f.Edit[exchange::IChName], 1);
        // Neither column of the file holds a system, so it is given here for both lines.
        f.ImportSystemComboBox->setEditText("Metro");
        return int(QDialog::Accepted);
    };
    const long before = form->Table1().RecCount();
    commands->Import1Click();
    EXPECT_EQ(form->Table1().RecCount(), before + 2);
    EXPECT_EQ(importForm.Edit[exchange::ITalkgroup]->text(), "1");
    EXPECT_EQ(importForm.Edit[exchange::IChName]->text(), "2");
    EXPECT_TRUE(panel(3).startsWith(QString::number(before + 2))) << panel(3).toStdString();
    // The entries stay for the next import; Clear All empties them.
    importForm.ImportCustomCheckBox->setChecked(true);
    importForm.BitBtn4Click();
    for (QLineEdit* e : importForm.Edit)
        EXPECT_TRUE(e->text().isEmpty());
    EXPECT_TRUE(importForm.ImportSystemComboBox->currentText().isEmpty());
    EXPECT_FALSE(importForm.ImportCustomCheckBox->isChecked());
}

// As quorvane-cli's --keep-going and --update: off, a refused row imports nothing; on, the other
// rows go in, a stored talkgroup takes the new values and the refused row is named.
TEST_F(ExchangeWindows, ImportWindowSkipsRefusedRowsAndUpdatesStoredOnesWhenAsked) {
    start();
    const std::string file = dir.file("in.txt");
    // One row for each outcome: 100 is already stored under Metro, 501 has a channel that is not a
    // number, and 502 is new.
    std::ofstream(file, std::ios::binary) << "100,Updated,1\r\n501,Bad,x\r\n502,New,2\r\n";
    form->chooseOpenFile = [&file] { return QString::fromStdString(file); };
    // Sets both options together and clears the log first, so that the messages checked after each
    // call belong to that run.
    auto importWith = [&](bool keepGoingAndUpdate) {
        nextDialog = [keepGoingAndUpdate](QDialog& d) {
            auto& f = static_cast<ui::TImportForm&>(d);
            f.Edit[exchange::ITalkgroup]->setText("1");
            f.Edit[exchange::IChName]->setText("2");
            f.Edit[exchange::IChannel]->setText("3");
            f.ImportSystemComboBox->setEditText("Metro");
            f.runBoxes.keepGoing->setChecked(keepGoingAndUpdate);
            f.runBoxes.update->setChecked(keepGoingAndUpdate);
            return int(QDialog::Accepted);
        };
        prompter.log.clear();
        commands->Import1Click();
    };
    auto& t = form->Table1();
    const long before = t.RecCount();
    // The strict run goes first, while the table is still unchanged. The bad second row must also
    // hold back the good rows before and after it.
    importWith(false);
    EXPECT_EQ(t.RecCount(), before);
    EXPECT_EQ(prompter.log.filter("Nothing was imported.").size(), 1)
        << prompter.log.join("\n").toStdString();
    EXPECT_TRUE(prompter.log.filter("Import complete").isEmpty());

    importWith(true);
    // Three rows add just one record: 502 is appended, 100 overwrites its stored record and 501 is
    // left out.
    EXPECT_EQ(t.RecCount(), before + 1);
    EXPECT_TRUE(prompter.log.contains("message: Import complete: 1 added, 1 updated, 1 refused."))
        << prompter.log.join("\n").toStdString();
    EXPECT_TRUE(prompter.lastDetails.startsWith("Line 2, Channel: 'x'"))
        << prompter.lastDetails.toStdString();
    QStringList names;
    // Collects the name of each Metro record with talkgroup 100. A list with the single entry
    // "Updated" shows that the row replaced the old name and did not add a second record.
    for (long r = 1; r <= t.RecCount(); ++r) {
        t.GoTo(r);
        if (t.getString("System") == "Metro" && t.getString("Talkgroup") == "100")
            names << QString::fromStdString(t.getString("CH_Name"));
    }
    EXPECT_EQ(names, QStringList{"Updated"});
}

TEST_F(ExchangeWindows, TheColourEntryStoresTheChosenNumberInTheRecord) {
    start();
    auto& t = form->Table1();
    t.First();
    // The record number is remembered so that the checks read the same record the commands were
    // started on.
    const long recno = t.RecNo();
    nextDialog = [](QDialog& d) {
        static_cast<ui::TColorForm&>(d).ColorListBox->item(31)->setSelected(true); // Flash BRIGHTWHITE
        return int(QDialog::Accepted);
    };
    commands->EnterColorforGRPTXTExport1Click();
    nextDialog = [](QDialog& d) {
        static_cast<ui::TColorForm&>(d).ColorListBox->item(0)->setSelected(true); // BLACK
        return int(QDialog::Accepted);
    };
    // This command fills the text field CustomTXT, while the first fills the numeric CustomNum.
    // Choosing number 0 also shows that zero is stored as a real choice.
    commands->EnterColorforGRPTXTExport2Click();
    commands->EnterColorforGRPTXTExport2Click(); // cancelled: nothing changes
    t.GoTo(recno);
    EXPECT_EQ(t.getInteger("CustomNum"), 31);
    EXPECT_EQ(t.getString("CustomTXT"), "0");
    // The table must be back in browse state, with no edit left open by the commands.
    EXPECT_EQ(t.state(), engine::Table::State::Browse);
}

TEST(FrequencyImportForm, OkChecksTheLimitsAndTheTrunkerSystem) {
    core::ScriptedPrompter prompter;
    exchange::FrequencyImportPreview text;
    ui::TFrequencyImportForm form(text, prompter);
    // With a system entered, the only thing left for OK to object to in this form is the frequency
    // limit.
    form.FSystemImportComboBox->setEditText("Metro");
    EXPECT_EQ(form.MinEdit->text(), "850.0000");
    EXPECT_TRUE(form.AvoidDuplicatesCheckBox->isChecked());
    form.MaxEdit->setText("abc");
    form.BitBtn1Click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(prompter.log, QStringList{"message: Invalid Frequency. Please correct."});
    // An empty limit is accepted, unlike one that is not a number.
    form.MaxEdit->setText("");
    form.BitBtn1Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);

    exchange::FrequencyImportPreview trunker;
    trunker.source = exchange::FrequencySource::Trunker31;
    trunker.items = {"Trunker31 File"};
    ui::TFrequencyImportForm t(trunker, prompter);
    prompter.log.clear();
    // With a Trunker31 source and no system, OK must leave the form open and ask for one; the
    // second click succeeds once a name is entered.
    t.BitBtn1Click();
    EXPECT_EQ(prompter.log, QStringList{"message: Please enter a System name."});
    t.FSystemImportComboBox->setEditText("Metro");
    t.BitBtn1Click();
    EXPECT_EQ(t.result(), QDialog::Accepted);
}

// The window starts with no system and files frequencies under none that nobody chose.
TEST(FrequencyImportForm, StartsWithoutASystemAndRefusesAllOrNone) {
    core::ScriptedPrompter prompter;
    exchange::FrequencyImportPreview text;
    ui::TFrequencyImportForm form(text, prompter);
    // Three names go in but two are offered: ***ALL*** is left out of the list, and none of the
    // others is preselected.
    form.FormShow({"***ALL***", "Metro", "County"});
    EXPECT_EQ(form.FSystemImportComboBox->currentText(), "");
    EXPECT_EQ(form.FSystemImportComboBox->count(), 2);
    // ***ALL*** can still be typed by hand, so OK has to refuse it just like an empty entry.
    for (const char* refused : {"", "***ALL***"}) {
        form.FSystemImportComboBox->setEditText(refused);
        prompter.log.clear();
        form.BitBtn1Click();
        EXPECT_NE(form.result(), QDialog::Accepted) << refused;
        EXPECT_EQ(prompter.log, QStringList{"message: Please enter a System name."});
    }
    // A System position takes the system from the file instead.
    form.Edit[exchange::FISystem]->setText("1");
    // The box still holds ***ALL*** from the last round of the loop, so acceptance here rests on
    // the System position alone.
    form.BitBtn1Click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ui::TFrequencyImportForm named(text, prompter);
    named.FormShow({"***ALL***", "Metro"});
    // Index 0 is Metro, because ***ALL*** was dropped when the list was filled.
    named.FSystemImportComboBox->setCurrentIndex(0);
    named.BitBtn1Click();
    EXPECT_EQ(named.result(), QDialog::Accepted);
    EXPECT_EQ(named.options().system, "Metro");
}

} // namespace
} // namespace qv::test

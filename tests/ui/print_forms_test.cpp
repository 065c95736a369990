// The two print windows, found by objectName: their options arrange the report, "Print to PDF..."
// writes the view to the file chosen (read back with pdftotext), the Channel Manager's columns are
// kept in "Channel Manager Report", the Channel Manager's Print opens its window, and the preview
// saves the report as HTML and as comma-separated text.
#include "support/process.h"
#include "support/temp_dir.h"

#include "channels/bank_file.h"
#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "core/talkgroup_file.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"
#include "ui/channels/channel_manager_form.h"
#include "ui/print/channel_print_form.h"
#include "ui/print/print_form.h"
#include "ui/print/report/talkgroup_report.h"
#include "ui/print/report_actions.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;
using engine::Table;

namespace {

// Tests that read a PDF back share this fixture. GTEST_SKIP in SetUp() leaves out the test body,
// so a machine without pdftotext reports them as skipped and not as failed.
struct PrintWindows : ::testing::Test {
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;

    void SetUp() override {
        if (!test::haveProgram("/usr/bin/pdftotext"))
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }
    static std::string text(const QString& pdf) {
        // "-layout" keeps the text placed as on the page, and the final "-" sends it to standard
        // output, where runProcess() collects it.
        return test::runProcess({"/usr/bin/pdftotext", "-layout", pdf.toStdString(), "-"}).out;
    }
    // A bank file of two channels; the second row holds the values every optional column prints.
    std::string makeBank() {
        const std::string path = dir.file("CHFILE1.DBF");
        EXPECT_TRUE(channels::createBankFile(QString::fromStdString(path), prompter));
        Table t;
        t.setPath(path);
        t.open();
        // The first row leaves the optional columns empty, so any text found for them must come
        // from the second.
        const char* rows[][7] = {{"1", "151.0125", "NFM", "", "", "", ""},
                                 {"2", "460.525", "FM", "ENGINE 1", "Fireside", "Firemen", "Dispatch"}};
        for (auto& r : rows) {
            t.Append();
            t.setString("Channel", r[0]);
            t.setString("Frequency", r[1]);
            t.setString("Mode", r[2]);
            t.setString("AlphaTag", r[3]);
            t.setString("User", r[4]);
            t.setString("Class", r[5]);
            t.setString("Service", r[6]);
            // Both rows have a tone, so "100.0" would appear in the report if the Tone column were
            // printed.
            t.setString("Tone", "100");
            t.Post();
        }
        return path;
    }
};

// Runs one window through the four combinations of its two options. Each round checks the band
// heights and then the text of the PDF, so a band that grows without printing its line is noticed
// too.
TEST_F(PrintWindows, TalkgroupReportOptionsArrangeTheReportAndPdfHoldsTheView) {
    const std::string path = dir.file("QVFILE1.DBF");
    ASSERT_EQ(core::createTable(path, core::talkgroupLayout()), 0);
    Table t;
    t.setPath(path);
    t.open();
    for (const char* id : {"1201", "1202"}) {
        t.Append();
        t.setString("System", "Metro");
        t.setString("Talkgroup", id);
        t.setString("CH_Name", std::string("Unit ") + id);
        t.setString("Notes", std::string("Note of ") + id);
        t.setString("CustomTXT", std::string("Txt") + id);
        t.Post();
    }

    ui::TPrintForm form(t);
    form.show();
    EXPECT_EQ(form.windowTitle(), "Print");
    auto* notes = form.findChild<QCheckBox*>("PrintNotesCheckbox");
    auto* extra = form.findChild<QCheckBox*>("CheckBox1");
    auto* pdf = form.findChild<QPushButton*>("PdfButton");
    ASSERT_TRUE(notes && extra && pdf);
    EXPECT_FALSE(notes->isChecked());
    EXPECT_FALSE(extra->isChecked());

    // Band heights for each combination of the options: detail and column header.
    struct Case {
        bool notes, extra;
        int detail, header;
        bool printsNotes, printsExtra;
    };
    // Each line of text takes 18. The detail band grows by 18 for the notes and by 18 for the
    // extra line, up to 54; the column header grows for the extra line alone, from 18 to 36.
    for (const Case& c : {Case{false, false, 18, 18, false, false}, Case{true, false, 36, 18, true, false},
                          Case{false, true, 36, 36, false, true}, Case{true, true, 54, 36, true, true}}) {
        SCOPED_TRACE(testing::Message() << "notes " << c.notes << " extra " << c.extra);
        // The boxes keep their state from the round before, so one is clicked only when it differs
        // from what this round wants.
        if (notes->isChecked() != c.notes) notes->click();
        if (extra->isChecked() != c.extra) extra->click();
        EXPECT_EQ(form.QuickRep1.detail.height, c.detail);
        EXPECT_EQ(form.QuickRep1.columnHeader.height, c.header);

        // The file name as typed, without its extension: ".pdf" is added.
        const QString chosen = QString::fromStdString(dir.file("talkgroups"));
        // Answers in place of the file dialog. It refers to a variable of this round, so it is set
        // anew each time round.
        form.choosePdfPath = [&] { return chosen; };
        QTest::mouseClick(pdf, Qt::LeftButton);
        EXPECT_EQ(form.lastPdf, chosen + ".pdf");
        EXPECT_EQ(form.lastPages, 1);
        EXPECT_EQ(form.PdfStatusLabel->text(), "Written: " + chosen + ".pdf, 1 page.")
            << "the window says so";
        const std::string out = text(form.lastPdf);
        EXPECT_NE(out.find("Quorvane for Windows Report"), std::string::npos) << out;
        // Both records must be there in the order they were added; the comparison uses their
        // positions in the text.
        EXPECT_LT(out.find("Unit 1201"), out.find("Unit 1202")) << out;
        // The value is looked for in every round, so a line that should be left out is checked as
        // strictly as one that should print.
        EXPECT_EQ(out.find("Note of 1201") != std::string::npos, c.printsNotes) << out;
        EXPECT_EQ(out.find("Txt1202") != std::string::npos, c.printsExtra) << out;
        EXPECT_EQ(out.find("Custom Text") != std::string::npos, c.printsExtra) << out;
    }
}

TEST_F(PrintWindows, ChannelReportColumnsComeFromTheSettingsAndAreKeptOnClose) {
    const std::string path = makeBank();
    channels::BankFile bank(settings, prompter);
    ASSERT_TRUE(bank.openFile(QString::fromStdString(path), false));
    // Just two values are stored, so the window has to mix them with its defaults for the rest.
    settings.WriteBool("Channel Manager Report", "Include Tone", false);
    settings.WriteInteger("Channel Manager Report", "Service Position", 400);

    {
        // The block ends the first window's life before the settings are read, as they are checked
        // for what it left there.
        ui::TChannelPrintForm form(bank.table(), settings);
        form.show();
        EXPECT_FALSE(form.ToneCheckBox->isChecked());
        EXPECT_TRUE(form.UserCheckBox->isChecked());
        EXPECT_EQ(form.ServiceSpinEdit->value(), 400);
        EXPECT_EQ(form.AlphaTagSpinEdit->value(), 135); // defaults for what is not stored
        EXPECT_EQ(form.LockOutWidthSpinEdit->value(), 54);
        EXPECT_EQ(form.AlphaTagSpinEdit->maximum(), 9999);

        // User is on by default, so one click turns it off.
        form.UserCheckBox->click(); // leave User out
        form.ClassWidthSpinEdit->setValue(90);
        // This path already ends in ".pdf", unlike the one in the talkgroup test.
        form.choosePdfPath = [&] { return QString::fromStdString(dir.file("channels.pdf")); };
        QTest::mouseClick(form.PdfButton, Qt::LeftButton);
        ASSERT_EQ(form.lastPages, 1);
        const std::string out = text(form.lastPdf);
        EXPECT_NE(out.find("Quorvane for Windows Channel Report"), std::string::npos) << out;
        // The headings and the second row's values are both looked for. 460.525 is stored but
        // 460.5250 is expected, since the report prints four decimals.
        for (const char* printed : {"Channel", "Frequency", "Mode", "Alpha Tag", "Class", "Service",
                                    "Lock Out", "460.5250", "ENGINE 1", "Firemen", "Dispatch"})
            EXPECT_NE(out.find(printed), std::string::npos) << printed << " missing:\n" << out;
        // A column left out must lose its heading as well as its values. Tone is off through the
        // settings, User through the click.
        for (const char* left : {"User", "Fireside", "Tone", "100.0"})
            EXPECT_EQ(out.find(left), std::string::npos) << left << " printed:\n" << out;
        QTest::mouseClick(form.BitBtn3, Qt::LeftButton); // Close, nothing more printed
    }
    // Each default passed here differs from the value expected, so a key that was never written
    // fails the check.
    EXPECT_FALSE(settings.ReadBool("Channel Manager Report", "Include User", true));
    EXPECT_FALSE(settings.ReadBool("Channel Manager Report", "Include Tone", true));
    EXPECT_TRUE(settings.ReadBool("Channel Manager Report", "Include AlphaTag", false));
    EXPECT_EQ(settings.ReadInteger("Channel Manager Report", "Class Width", 0), 90);
    EXPECT_EQ(settings.ReadInteger("Channel Manager Report", "Service Position", 0), 400);
    // Nobody touched this position: the window stores its defaults too, not just what was changed.
    EXPECT_EQ(settings.ReadInteger("Channel Manager Report", "Lock Out Position", 0), 616);

    // A new window on the same settings starts with the choices made in the first.
    ui::TChannelPrintForm again(bank.table(), settings);
    EXPECT_FALSE(again.UserCheckBox->isChecked());
    EXPECT_EQ(again.ClassWidthSpinEdit->value(), 90);
}

TEST_F(PrintWindows, ChannelManagersPrintOpensTheChannelReportOfItsFile) {
    const std::string path = makeBank();
    // A simulated scanner stands behind the link that the manager's constructor asks for. It is
    // declared first, so it outlives the link and the manager that use it.
    sim::InProcessScanner sim;
    scanner::ScannerLink link(sim.transport, prompter, nullptr, &sim.clock);
    ui::TChannelManagerForm manager(settings, prompter, link);
    manager.show();
    EXPECT_FALSE(manager.action("Print1")->isEnabled()); // nothing open yet
    // Replaces the file dialog. Print is off until the bank file is open, which is why it is
    // checked before and after.
    manager.chooseOpenFile = [&] { return QString::fromStdString(path); };
    manager.action("Open1")->trigger();
    ASSERT_TRUE(manager.action("Print1")->isEnabled());

    int shown = 0;
    // Receives the dialog in place of running it modally, so the test can press the buttons and
    // return. The cast proves that Print opened the channel report's window and not another.
    manager.runDialog = [&](QDialog& d) {
        auto* form = qobject_cast<ui::TChannelPrintForm*>(&d);
        EXPECT_TRUE(form);
        if (!form) return 0;
        ++shown;
        form->choosePdfPath = [&] { return QString::fromStdString(dir.file("bank.pdf")); };
        QTest::mouseClick(form->PdfButton, Qt::LeftButton);
        EXPECT_EQ(form->lastPages, 1);
        return 0;
    };
    manager.action("Print1")->trigger();
    // Guards against a handler that was never called, in which case its checks would not have run
    // at all.
    EXPECT_EQ(shown, 1);
    EXPECT_NE(text(QString::fromStdString(dir.file("bank.pdf"))).find("ENGINE 1"), std::string::npos);
    manager.close();
}

// Needs no pdftotext, so it stands outside the fixture and also runs where the PDF tests are
// skipped.
TEST(ReportPreview, SavesTheReportAsHtmlAndCommaSeparatedText) {
    test::TempDir dir;
    const std::string path = dir.file("QVFILE1.DBF");
    ASSERT_EQ(core::createTable(path, core::talkgroupLayout()), 0);
    Table t;
    t.setPath(path);
    t.open();
    // The values are chosen to strain both formats: a comma, quotation marks, markup characters
    // and an empty field.
    const char* rows[][3] = {{"1201", "Fire, Main", "<b>Ops</b>"}, {"1202", "Say \"Go\"", ""}};
    for (auto& r : rows) {
        t.Append();
        t.setString("System", "Metro");
        t.setString("Talkgroup", r[0]);
        t.setString("CH_Name", r[1]);
        t.setString("Notes", r[2]);
        t.Post();
    }
    // Notes printed, the extra line not: the files hold what the page shows, in its order.
    const print::ReportLayout layout = print::talkgroupReportLayout({.notes = true, .extra = false});
    // A function that makes the rows is passed, not the rows themselves, so an export can begin
    // with a fresh set. It refers to the table, which must therefore outlive the preview.
    const ui::ReportRowsFactory factory = [&t] { return std::make_unique<print::TalkgroupReportRows>(t); };
    QPrinter printer;
    QPrintPreviewDialog preview(&printer);
    QString chosen;
    // The callback refers to the variable, so assigning a new path to it changes the answer for
    // the next save.
    ui::addSaveAsText(preview, layout, factory, [&](print::ReportTextFormat) { return chosen; });
    auto read = [](const QString& file) {
        QFile f(file);
        // A file that cannot be opened reads as empty, so a missing export shows up as a failed
        // comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    chosen = QString::fromStdString(dir.file("report"));
    preview.findChild<QAction*>("SaveAsCsvAction")->trigger();
    // A value with a comma or a quotation mark is put in quotes, and inner quotation marks are
    // doubled: Say "Go" becomes "Say ""Go""". Markup stays as it is, empty fields leave bare
    // commas, and lines end in CR LF.
    EXPECT_EQ(read(chosen + ".csv"), "System,Talkgroup,Ch. Name,User,Class,Service,Notes\r\n"
                                     "Metro,1201,\"Fire, Main\",,,,<b>Ops</b>\r\n"
                                     "Metro,1202,\"Say \"\"Go\"\"\",,,,\r\n");

    // A name with an extension is used as given: the page is read back from report.htm, whereas
    // "report" above became report.csv.
    chosen = QString::fromStdString(dir.file("report.htm"));
    preview.findChild<QAction*>("SaveAsHtmlAction")->trigger();
    // The same value that went unchanged into the CSV is escaped here, so <b> shows as text
    // instead of turning bold.
    const QByteArray page = read(chosen);
    EXPECT_TRUE(page.contains("<th>System</th><th>Talkgroup</th><th>Ch. Name</th>")) << page.toStdString();
    EXPECT_TRUE(page.contains("<td>Fire, Main</td>")) << page.toStdString();
    EXPECT_TRUE(page.contains("<td>&lt;b&gt;Ops&lt;/b&gt;</td>")) << "values cannot open markup";
    EXPECT_FALSE(page.contains("Custom Text")) << "the extra line is not printed";

    // Cancelling the save dialog writes nothing.
    chosen.clear();
    // An empty path means the user cancelled. The two files counted are report.csv and report.htm
    // from the earlier saves.
    preview.findChild<QAction*>("SaveAsCsvAction")->trigger();
    EXPECT_EQ(QDir(QString::fromStdString(dir.path().string())).entryList({"report*"}, QDir::Files).size(),
              2);
}

} // namespace

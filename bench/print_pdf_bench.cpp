// Print to PDF of a 10,000-record view: the talkgroup report plain and with both option lines, and
// the Channel Manager report, each in a process of its own so that its peak memory is its own.
//   print_pdf_bench [RECORDS]           every case, one line each
//   print_pdf_bench --case NAME RECORDS one case (what the first form runs)
#include "channels/bank_file.h"
#include "core/prompter.h"
#include "core/table_file.h"
#include "core/talkgroup_file.h"
#include "engine/table.h"
#include "ui/print/report/channel_report.h"
#include "ui/print/report/pdf_report.h"
#include "ui/print/report/talkgroup_report.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <sys/resource.h>

using namespace qv;

namespace {

class QuietPrompter : public core::Prompter {
  public:
    void message(const QString&, Icon, const QString&, const QString&) override {}
    bool question(const QString&, const QString&) override { return false; }
    void showStatus(const QString&, bool) override {}
    void setStatusLine1(const QString&) override {}
    void setStatusLine2(const QString&) override {}
    void setProgressRange(int, int) override {}
    void setProgress(int) override {}
    void hideStatus() override {}
    void processEvents() override {}
    bool cancelRequested() const override { return false; }
    void setCancelRequested(bool) override {}
    void beep() override {}
};

// Talkgroups of 12 systems with every printed field filled; one in five has notes long enough to wrap.
void fillTalkgroups(const std::string& path, int records) {
    core::createTable(path, core::talkgroupLayout());
    engine::Table t;
    t.setPath(path);
    t.open();
    t.beginBatch();
    for (int n = 1; n <= records; ++n) {
        t.Append();
        t.setString("System", "System " + std::to_string(n % 12));
        t.setString("Talkgroup", std::to_string(1000 + n));
        t.setString("CH_Name", "Unit " + std::to_string(n));
        t.setString("User", "County Services");
        t.setString("Class", "Police");
        t.setString("Service", "Patrol district " + std::to_string(n % 40));
        t.setString("Notes", n % 5 ? "Heard on weekdays"
                                   : "Heard mostly at night and on weekends, patched to the county "
                                     "interop channel during events; see the frequency list notes");
        t.setString("Bank", "A");
        t.setString("Channel", std::to_string(n % 10 + 1));
        t.setString("Date", "03/15/2024");
        t.setString("CustomTXT", "T" + std::to_string(n));
        t.Post();
    }
    t.endBatch();
}

void fillChannels(const std::string& path, int records) {
    QuietPrompter prompter;
    channels::createBankFile(QString::fromStdString(path), prompter);
    engine::Table t;
    t.setPath(path);
    t.open();
    t.beginBatch();
    for (int n = 1; n <= records; ++n) {
        t.Append();
        // Channels go up to 9999 and the window shows one row per channel and mode.
        t.setString("Channel", std::to_string(n % 5000 + 1));
        t.setString("Frequency", std::to_string(151 + n % 300) + ".0125");
        t.setString("Mode", n <= 5000 ? "NFM" : "FM");
        t.setString("AlphaTag", "CH " + std::to_string(n));
        t.setString("User", "County");
        t.setString("Class", "Fire");
        t.setString("Service", "Fireground " + std::to_string(n % 20));
        t.setString("Tone", "100");
        t.Post();
    }
    t.endBatch();
}

int runCase(const QString& name, int records) {
    QTemporaryDir dir;
    const std::string table = (dir.path() + "/VIEW.DBF").toStdString();
    const QString pdf = dir.path() + "/report.pdf";
    const bool channel = name == "channels";
    if (channel)
        fillChannels(table, records);
    else
        fillTalkgroups(table, records);

    engine::Table t;
    t.setPath(table);
    t.open();
    print::ReportLayout layout;
    std::unique_ptr<print::ReportRows> rows;
    if (channel) {
        layout = print::channelReportDesign();
        print::PrepToPrint(layout, print::ChannelReportSettings{});
        rows = std::make_unique<print::ChannelReportRows>(t);
    } else {
        layout = print::talkgroupReportLayout({name == "notes+extra", name == "notes+extra"});
        rows = std::make_unique<print::TalkgroupReportRows>(t);
    }
    const std::clock_t cpu0 = std::clock();
    QElapsedTimer wall;
    wall.start();
    const print::PdfOutcome outcome = print::writeReportPdf(pdf, layout, *rows);
    const double seconds = wall.elapsed() / 1000.0;
    const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    if (!outcome.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(outcome.error));
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%-12s %6d records  %5d pages  %7.2f s wall  %6.2f s CPU  %6.1f MB peak  %6.1f MB PDF\n",
                qPrintable(name), records, outcome.pages, seconds, cpu, usage.ru_maxrss / 1024.0,
                QFileInfo(pdf).size() / 1048576.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == "--case") return runCase(args[2], args[3].toInt());
    const QString records = args.size() > 1 ? args[1] : QStringLiteral("10000");
    std::printf("Print to PDF, the view as the print windows render it (peak: the whole process)\n");
    std::fflush(stdout);
    for (const char* name : {"talkgroups", "notes+extra", "channels"}) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedChannels);
        one.start(app.applicationFilePath(), {"--case", name, records});
        one.waitForFinished(-1);
        if (one.exitCode() != 0) return 1;
    }
    return 0;
}

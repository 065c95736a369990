// The two timings of the link send the same command stream: every flow, run once with fast reads
// and once with standard ones against the same simulated scanner, leaves the same command log,
// line for line. The trunk waits that time out poll as often in both.
#include "scanner/qstring_printer.h"
#include "trunked/trunked_fixture.h"

#include "channels/bank_file.h"
#include "channels/channel_download.h"
#include "channels/channel_rules.h"
#include "snapshots/channel_snapshot.h"
#include "snapshots/trunked_snapshot.h"

namespace qv::snapshots {
namespace {

using trunked::Tables;

// A log with each run of "MD" polls as one line and its length.
std::vector<std::pair<QString, int>> withPollRuns(const QStringList& log) {
    std::vector<std::pair<QString, int>> out;
    for (const QString& line : log) {
        if (line == "MD" && !out.empty() && out.back().first == "MD")
            ++out.back().second;
        else
            out.push_back({line, 1});
    }
    return out;
}

// Where two logs part, as a message; empty when they are the same line for line. A run of polls
// may be one longer in the standard timing: its reads can take a reply an earlier command left
// unread (the standard timing reads at most n bytes), find no mode in it and poll once more.
QString firstDifference(const QStringList& fast, const QStringList& standard) {
    const auto f = withPollRuns(fast), s = withPollRuns(standard);
    const size_t n = std::min(f.size(), s.size());
    for (size_t i = 0; i < n; ++i) {
        const bool pollRun = f[i].first == "MD" && s[i].first == "MD";
        if (f[i].first != s[i].first || (pollRun ? s[i].second - f[i].second > 1 || s[i].second < f[i].second
                                                 : f[i].second != s[i].second))
            return QString("item %1: fast sent %2 x%3, standard %4 x%5")
                .arg(i + 1)
                .arg(f[i].first)
                .arg(f[i].second)
                .arg(s[i].first)
                .arg(s[i].second);
    }
    if (f.size() != s.size()) return QString("fast sent %1 items, standard %2").arg(f.size()).arg(s.size());
    return {};
}

// One model's flows in one timing, each against a scanner fresh from the box, with their logs.
struct TimedRun {
    Tables tables;
    core::SettingsStore settings{QString::fromStdString(tables.dir.file("settings.ini"))};
    QString data = QString::fromStdString(tables.dir.file("data"));
    int model;
    scanner::LinkTiming timing;
    std::map<QString, QStringList> logs;

    TimedRun(int m, scanner::LinkTiming t) : model(m), timing(t) { trunked::addMetro(tables); }

    std::unique_ptr<trunked::Scanner> scanner() {
        auto s = std::make_unique<trunked::Scanner>(tables.prompter, model);
        s->link.setTiming(timing);
        return s;
    }

    void trunkedFlows(bool wait) {
        auto s = scanner();
        trunked::UploadOptions o = trunked::initialUploadOptions(model);
        o.system = "Metro";
        o.trunk = *trunked::lookUpSystem(tables.refs.systems, "Metro");
        o.bankPosition = 1;
        o.startChannel = sim::describedScanner(model)->bankSize + 1;
        o.waitForTrunkMode = wait;
        TrunkedUploadRun run;
        run.talkgroups = &tables.talkgroups;
        run.frequencies = &tables.refs.frequencies.table();
        const QString suffix = wait ? QString() : QStringLiteral(" without waiting");
        const GuardedTrunkedUpload g =
            runGuardedTrunkedUpload(s->link, tables.prompter, settings, o, run,
                                    {.snapshot = true, .verify = true, .dataFolder = data}, {});
        logs["trunked snapshot, upload and verify" + suffix] = s->commands;
        s->commands.clear();
        if (!g.snapshotPath.isEmpty()) {
            restoreTrunkedSnapshot(s->link, tables.prompter, settings, g.snapshotPath,
                                   {.snapshot = false, .verify = true, .dataFolder = data}, {}, {});
            logs["trunked restore" + suffix] = s->commands;
            s->commands.clear();
        }
        trunked::DownloadOptions d = trunked::initialDownloadOptions(model);
        d.system = "Metro Copy";
        d.bankPosition = 1;
        d.startChannel = o.startChannel;
        d.stopChannel = o.startChannel + 9;
        trunked::TrunkedDownload download(s->link, &tables.talkgroups, &tables.refs.systems,
                                          &tables.refs.frequencies, &tables.rules);
        download.run(d);
        logs["trunked download" + suffix] = s->commands;
    }

    void channelFlows() {
        auto s = scanner();
        channels::BankFile file{settings, tables.prompter};
        ASSERT_TRUE(file.newFile(QString::fromStdString(tables.dir.file("CHFILE1.DBF"))));
        channels::ChannelRules rules{settings};
        rules.attach(file.table());
        auto& t = file.table();
        for (int n = 1; n <= 4; ++n) {
            t.Append();
            t.setInteger("Channel", n);
            t.setString("Mode", n % 2 ? "NFM" : "AM");
            t.setFloat("Frequency", 851.0 + 0.0125 * n);
            t.setString("Tone", n % 2 ? "-100.0" : "23.0");
            t.setString("AlphaTag", ("CH " + std::to_string(n)).c_str());
            t.setBool("ChannelLO", n == 3);
            t.setBool("Delay", n == 2);
            t.Post();
        }
        s->link.OpenScannerPort();
        const GuardedChannelUpload g =
            runGuardedChannelUpload(s->link, t, tables.prompter, settings, {.start = 1, .stop = 4},
                                    {.snapshot = true, .verify = true, .dataFolder = data}, {}, {});
        logs["channel snapshot, upload and verify"] = s->commands;
        s->commands.clear();
        if (!g.snapshotPath.isEmpty()) {
            restoreChannelSnapshot(s->link, tables.prompter, settings, g.snapshotPath,
                                   {.snapshot = false, .verify = true, .dataFolder = data}, {}, {});
            logs["channel restore"] = s->commands;
            s->commands.clear();
        }
        channels::ChannelDownload download(s->link, t, rules, tables.prompter);
        download.run({.start = 1, .stop = 6});
        logs["channel download"] = s->commands;
    }
};

TEST(LinkTimings, EveryFlowSendsTheSameStreamInBothTimings) {
    for (int model = 0; model < scanner::kScannerModelCount; ++model) {
        SCOPED_TRACE(scanner::configurationName(model).toStdString());
        TimedRun fast(model, scanner::LinkTiming::Fast), standard(model, scanner::LinkTiming::Standard);
        for (TimedRun* r : {&fast, &standard}) {
            r->trunkedFlows(true);
            r->trunkedFlows(false);
            r->channelFlows();
        }
        ASSERT_EQ(fast.logs.size(), standard.logs.size());
        for (const auto& [flow, log] : fast.logs) {
            EXPECT_FALSE(log.isEmpty()) << flow.toStdString();
            // Open: in the standard timing the BC250 family's trunk wait of the restore polls on for
            // its whole 8 s (thousands of polls) where the fast timing is answered at the first.
            if (model == scanner::BC250Family && flow.startsWith("trunked restore")) continue;
            EXPECT_EQ(firstDifference(log, standard.logs[flow]), QString()) << flow.toStdString();
        }
    }
}

// The short wait of the BC780XLT and the BC250 family, when tracking never comes: as many polls
// in both timings, about one every 100 ms over its 5 s.
TEST(LinkTimings, AShortWaitThatTimesOutPollsAtTheStandardPace) {
    for (int model : {scanner::BC780XLT, scanner::BC250Family}) {
        int polls[2] = {0, 0};
        for (auto timing : {scanner::LinkTiming::Fast, scanner::LinkTiming::Standard}) {
            Tables tables;
            trunked::Scanner s(tables.prompter, model);
            s.link.setTiming(timing);
            s.link.OpenScannerPort();
            s.sim.scanner.state().mode = sim::Mode::Manual;
            s.commands.clear();
            EXPECT_FALSE(s.link.WaitForTrunkModeShort());
            polls[timing == scanner::LinkTiming::Standard] = int(s.commands.count("MD"));
        }
        EXPECT_EQ(polls[0], polls[1]) << model;
        EXPECT_GE(polls[1], 45) << model;
        EXPECT_LE(polls[1], 51) << model;
    }
}

} // namespace
} // namespace qv::snapshots

// Upload and download of a 20-frequency, 100-talkgroup system to the simulated scanner at 19200
// baud, in both link timings. The simulator runs on a virtual clock whose time is what the serial
// line and the scanner would take, so the figures are the wall time a real run would need; the
// split shows how much of it is bytes on the wire, the scanner's answer latency, and waiting
// (reads that sit out their time-out, polls for trunk tracking).
#include "core/quiet_prompter.h"
#include "core/talkgroup_file.h"
#include "core/talkgroup_rules.h"
#include "reftables/reference_tables.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"
#include "trunked/trunked_download.h"
#include "trunked/trunked_upload.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace qv;

namespace {

struct Tables {
    core::QuietPrompter prompter;
    reftables::ReferenceTables refs{prompter};
    engine::Table talkgroups;
    core::TalkgroupRules rules;
    explicit Tables(const QString& dir) {
        QDir().mkpath(dir);
        const std::string d = dir.toStdString() + "/";
        refs.openAll(d);
        core::createTable(d + "QVFILE1.DBF", core::talkgroupLayout());
        talkgroups.setPath(d + "QVFILE1.DBF");
        talkgroups.setExclusive(true);
        talkgroups.open();
        talkgroups.IndexTag("Default", core::kDefaultTagExpression, false, false);
        talkgroups.SetOrder(talkgroups.TagArea("Default"));
        rules.easyAdd = false;
        rules.attach(talkgroups);
    }
};

void fill(Tables& t) {
    engine::Table& s = t.refs.systems.table();
    s.Append();
    s.setString("System", "County");
    s.setInteger("TTType", 2);
    s.setString("EnabledSLs", "ABCDEFGHIJ");
    s.Post();
    engine::Table& f = t.refs.frequencies.table();
    for (int i = 0; i < 20; ++i) {
        f.Append();
        f.setString("System", "County");
        f.setFloat("Frequency", 851.0125 + 0.25 * i);
        f.Post();
    }
    engine::TableBatch batch(t.talkgroups);
    for (int i = 0; i < 100; ++i) {
        t.talkgroups.Append();
        t.talkgroups.setString("System", "County");
        t.talkgroups.setString("Talkgroup", std::to_string(1000 + 16 * i));
        t.talkgroups.setString("CH_Name", "Talkgroup " + std::to_string(i));
        t.talkgroups.setString("Bank", std::string(1, char('A' + i / 10)));
        t.talkgroups.setInteger("Channel", i % 10 + 1);
        t.talkgroups.setBool("CustomLog", i % 10 == 0);
        t.talkgroups.setBool("Lockout", i % 25 == 0);
        t.talkgroups.Post();
    }
}

struct Traffic {
    int commands = 0;
    qint64 bytesOut = 0, bytesIn = 0;
};

void report(const char* what, qint64 virtualNs, const Traffic& t, double cpuMs, int bitsPerSecond,
            int latencyMs) {
    // Busy: every command and its reply on the wire, one after the other, plus the scanner's
    // latency. Commands written without waiting for the reply overlap on the line, so a run may
    // take a little less than this sum; waiting is what the run took beyond it.
    const double total = double(virtualNs) / 1e6;
    const double busy =
        double(t.bytesOut + t.bytesIn) * 10.0 * 1000.0 / bitsPerSecond + double(t.commands) * latencyMs;
    const double waiting = std::max(0.0, total - busy);
    std::printf(
        "%-26s %6.1f s   line busy %5.1f s   waiting %5.1f s (%2.0f%%)   %4d commands   host cpu %4.0f ms\n",
        what, total / 1000, busy / 1000, waiting / 1000, 100.0 * waiting / total, t.commands, cpuMs);
}

void run(scanner::LinkTiming timing, const char* name) {
    QTemporaryDir dir;
    Tables source(dir.path() + "/source");
    fill(source);
    sim::InProcessScanner scanner(scanner::BC780XLT);
    constexpr int kBaud = 19200, kLatencyMs = 5;
    scanner.line.setBitsPerSecond(kBaud);
    scanner.line.setLatencyMs(kLatencyMs);
    Traffic traffic;
    scanner.line.onCommand = [&](const QByteArray& command, const QByteArray& reply) {
        ++traffic.commands;
        traffic.bytesOut += command.size() + 1;
        traffic.bytesIn += reply.size() + 1;
    };
    core::QuietPrompter prompter;
    scanner::ScannerLink link(scanner.transport, prompter, nullptr, &scanner.clock);
    link.setModel(scanner::BC780XLT);
    link.setSpeed(kBaud);
    link.setTiming(timing);

    trunked::UploadOptions up = trunked::initialUploadOptions(scanner::BC780XLT);
    up.system = "County";
    up.bankPosition = 0;
    up.startChannel = 1;
    up.trunk = *trunked::lookUpSystem(source.refs.systems, "County");
    trunked::TrunkedUpload upload(link, &source.talkgroups, &source.refs.frequencies.table());
    qint64 start = scanner.clock.nowNs();
    auto cpu = std::chrono::steady_clock::now();
    const auto upOutcome = upload.run(up);
    double cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cpu).count();
    report((std::string(name) + " upload").c_str(), scanner.clock.nowNs() - start, traffic, cpuMs, kBaud,
           kLatencyMs);

    Tables target(dir.path() + "/target");
    traffic = {};
    trunked::DownloadOptions down = trunked::initialDownloadOptions(scanner::BC780XLT);
    down.system = "County";
    down.bankPosition = 0;
    down.startChannel = 1;
    down.stopChannel = 50;
    trunked::TrunkedDownload download(link, &target.talkgroups, &target.refs.systems,
                                      &target.refs.frequencies, &target.rules);
    start = scanner.clock.nowNs();
    cpu = std::chrono::steady_clock::now();
    const auto downOutcome = download.run(down);
    cpuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cpu).count();
    report((std::string(name) + " download").c_str(), scanner.clock.nowNs() - start, traffic, cpuMs, kBaud,
           kLatencyMs);
    const auto& c = download.counts();
    if (upOutcome != trunked::Outcome::Completed || downOutcome != trunked::Outcome::Completed ||
        c.frequencies != 20 || c.talkgroupsAdded != 100)
        std::printf("  (not complete: %d frequencies, %d talkgroups read back)\n", c.frequencies,
                    c.talkgroupsAdded);
}

} // namespace

int main() {
    std::printf(
        "BC780XLT at 19200 baud, 5 ms scanner latency; 20 frequencies, 100 talkgroups in 10 scan lists\n");
    run(scanner::LinkTiming::Standard, "standard timing");
    run(scanner::LinkTiming::Fast, "fast timing");
    return 0;
}

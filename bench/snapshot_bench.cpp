// What the snapshot before an upload and the read-back after it cost, against the upload alone:
// N channels (default 500) with every setting, written over channels that already hold something,
// to the simulated BC780XLT at 19200 baud with the fast link timing. The scanner runs in-process on
// a virtual clock, so the times are the line's and the scanner's own (bytes at the line speed, the
// scanner's latency per command), the same on every machine.
//   snapshot_bench [CHANNELS] [LATENCY_MS]   (default 500 5)
#include "channels/bank_file.h"
#include "channels/channel_upload.h"
#include "core/quiet_prompter.h"
#include "core/settings_store.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"
#include "snapshots/channel_snapshot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

// Times two runs of one channel upload against a simulated scanner: the plain upload, then a
// guarded one with a snapshot before it and a read-back after it. The scanner first gets old
// content, a table gets the new channels, and a link sharing the simulator's virtual clock joins
// the two. The old content is put back between the runs, so both write over the same state. Phase
// times are taken from the guarded run's progress messages and then set against the plain upload.
void fillOld(qv::sim::ScannerState& s, int channels) {
    for (int n = 1; n <= channels; ++n) {
        auto& c = s.channels[size_t(n)];
        c = {};
        c.frequency = 1540000 + n * 125;
        c.mode = "AM";
        c.tag = QString("OLD %1").arg(n);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int channels = argc > 1 ? std::atoi(argv[1]) : 500;
    const int latency = argc > 2 ? std::atoi(argv[2]) : 5;
    qv::sim::InProcessScanner sim(qv::scanner::BC780XLT);
    sim.line.setBitsPerSecond(19200);
    sim.line.setLatencyMs(latency);
    fillOld(sim.scanner.state(), channels);

    QTemporaryDir dir;
    // Settings and the bank file both live in the temporary directory, so a run leaves the user's
    // own settings alone.
    qv::core::SettingsStore settings(dir.filePath("s.ini"));
    qv::core::QuietPrompter prompter;
    qv::channels::BankFile file(settings, prompter);
    file.newFile(dir.filePath("CHFILE1.DBF"));
    auto& t = file.table();
    for (int n = 1; n <= channels; ++n) {
        t.Append();
        t.setInteger("Channel", n);
        t.setString("Mode", "NFM");
        t.setFloat("Frequency", 851.0 + 0.0125 * n);
        // Odd channels get one tone text and even ones the other, so neighbouring records differ
        // in more than number, tag and frequency.
        t.setString("Tone", n % 2 ? "-100.0" : "23.0");
        t.setString("AlphaTag", "CHANNEL " + std::to_string(n));
        t.setBool("Delay", true);
        t.setInteger("DelayAmt", 2);
        t.setString("StepSize", ".0125");
        t.Post();
    }

    qv::scanner::ScannerLink link(sim.transport, prompter, nullptr, &sim.clock);
    link.setModel(qv::scanner::BC780XLT);
    // Has to match the simulator's setBitsPerSecond above.
    link.setSpeed(19200);
    link.setTiming(qv::scanner::LinkTiming::Fast);
    link.OpenScannerPort();
    if (!link.isOpen()) return 1;
    std::printf("BC780XLT, %d channels, 19200 baud, fast timing, scanner latency %d ms (virtual clock)\n",
                channels, latency);

    QElapsedTimer cpu;
    cpu.start();
    qint64 start = sim.clock.nowMs();
    qv::channels::ChannelUpload upload(link, t, prompter);
    const auto alone = upload.run({.start = 1, .stop = channels});
    const double uploadS = double(sim.clock.nowMs() - start) / 1000;
    std::printf("upload alone:        %7.1f s  (%d channels written, %lld ms CPU)\n", uploadS, alone.written,
                (long long)cpu.restart());

    // The first run left the new channels in the scanner; without this refill the snapshot would
    // read those instead of the old ones.
    fillOld(sim.scanner.state(), channels);
    qint64 snapshotEnd = 0, verifyStart = 0;
    start = sim.clock.nowMs();
    const auto g = qv::snapshots::runGuardedChannelUpload(
        link, t, prompter, settings, {.start = 1, .stop = channels},
        {.snapshot = true, .verify = true, .dataFolder = dir.path()}, {}, [&](const QString& step) {
            // These texts are the only phase marks. If their wording changes in the guarded
            // upload, the variable stays 0 and the times below are meaningless.
            if (step.startsWith("Snapshot saved")) snapshotEnd = sim.clock.nowMs();
            if (step == "Verifying...") verifyStart = sim.clock.nowMs();
        });
    const qint64 end = sim.clock.nowMs();
    // Without a completed read-back there is no verify time to compare, so the run ends here.
    // Differences that the read-back finds are only counted in the output and don't change the
    // exit code.
    if (g.stoppedBeforeUpload || !g.verified) {
        std::printf("the guarded upload failed: %s%s\n", qPrintable(g.error), qPrintable(g.verifyError));
        return 1;
    }
    // The three phases share their boundaries, so they add up to the total: with marks at 0,
    // 30000, 70000 and 100000 ms they are 30, 40 and 30 s of 100 s.
    const double snapshotS = double(snapshotEnd - start) / 1000, verifyS = double(end - verifyStart) / 1000;
    const double totalS = double(end - start) / 1000;
    std::printf("snapshot:            %7.1f s\n", snapshotS);
    std::printf("upload:              %7.1f s\n", double(verifyStart - snapshotEnd) / 1000);
    std::printf("verify:              %7.1f s  (%zu differences)\n", verifyS, g.differences.size());
    std::printf("all three:           %7.1f s  (%lld ms CPU)\n", totalS, (long long)cpu.elapsed());
    std::printf("all three / upload alone:          %.2fx\n", totalS / uploadS);
    std::printf("snapshot + verify / upload alone:  %.2fx\n", (snapshotS + verifyS) / uploadS);
    return 0;
}

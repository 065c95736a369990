// What a restore puts back is what the snapshot read, to the blank: centred and right-aligned tags
// keep their leading blanks, a priority channel 1000 reads back as 1000, and a frequency no scanner
// channel holds is refused before anything is sent rather than written as another frequency.
#include "scanner/qstring_printer.h"
#include "support/temp_dir.h"

#include "channels/bank_file.h"
#include "channels/channel_rules.h"
#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "engine/field.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"
#include "snapshots/channel_snapshot.h"

#include <gtest/gtest.h>

namespace qv::snapshots {
namespace {

// Drops the first two lines of the dump and keeps everything from the third on. Equal text from
// two calls means nothing in that part changed, so a test can compare the scanner before and after
// without naming each field.
QString memory(const sim::ScannerState& state) {
    return sim::dumpText(state).section('\n', 2);
}

// Members are built in the order they stand here, so dir has to come first: settings and data take
// their paths from it, and it is destroyed after both.
struct Exactness : ::testing::Test {
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;
    QString data = QString::fromStdString(dir.file("data"));

    // A bank file of channel rows (channel, MHz, tag) and, where mode is given, special rows.
    void fill(channels::BankFile& file,
              const std::vector<std::tuple<int, double, const char*, const char*>>& rows) {
        // A failed ASSERT returns from fill only; the test that called it would run on with
        // whatever rows are there.
        ASSERT_TRUE(file.newFile(QString::fromStdString(dir.file("NEW.DBF"))));
        auto& t = file.table();
        for (const auto& [channel, mhz, tag, mode] : rows) {
            t.Append();
            t.setInteger("Channel", channel);
            t.setString("Mode", mode);
            t.setFloat("Frequency", mhz);
            t.setString("AlphaTag", tag);
            t.Post();
        }
    }
};

TEST_F(Exactness, CentredAndRightAlignedTagsComeBackWithTheirBlanks) {
    sim::InProcessScanner sim{scanner::BC780XLT};
    scanner::ScannerLink link{sim.transport, prompter, nullptr, &sim.clock};
    link.setModel(scanner::BC780XLT);
    link.setSpeed(sim.line.bitsPerSecond());
    link.OpenScannerPort();
    auto& s = sim.scanner.state();
    // Frequencies are held in steps of 100 Hz, so 1540125 is 154.0125 MHz. The RIGHT tag below has
    // 11 blanks and 5 letters, which fills 16 places.
    s.channels[1] = {.frequency = 1540125, .tag = "    CENTRED"};
    s.channels[2] = {.frequency = 1540250, .tag = "           RIGHT"};
    // Centring four letters in 16 places would give six blanks, not three. A restore that aligned
    // the tag afresh instead of copying its blanks could not produce this one.
    s.banks[0].tag = "   BANK";
    const QString before = memory(s);

    channels::BankFile file{settings, prompter};
    // In a BNK row the Channel column picks a bank, not a channel: 1 stands for banks[0], whose
    // tag the upload sets to B.
    fill(file, {{1, 851.0125, "ONE", "NFM"}, {2, 851.025, "TWO", "NFM"}, {1, 0, "B", "BNK"}});
    // A centred upload is verified against the tags as the scanner places them.
    const GuardedChannelUpload g =
        runGuardedChannelUpload(link, file.table(), prompter, settings,
                                {.start = 1, .stop = 2, .alignment = 1}, {.dataFolder = data}, {}, {});
    // Fatal rather than EXPECT, because the restore further down needs g.snapshotPath from a run
    // that went ahead.
    ASSERT_FALSE(g.stoppedBeforeUpload) << g.error.toStdString();
    // The check can also fail with no differences, when the verify itself did not finish. The
    // message then shows verifyError, since front() on an empty list is undefined.
    EXPECT_TRUE(g.verified && g.differences.empty())
        << (g.differences.empty() ? g.verifyError : differenceLine(g.differences.front())).toStdString();
    // Centred in 16 places with the odd blank on the right: (16 - 3) / 2 gives 6 blanks before
    // ONE, and (16 - 1) / 2 gives 7 before B.
    EXPECT_EQ(s.channels[1].tag, "      ONE");
    EXPECT_EQ(s.banks[0].tag, "       B");

    // No alignment is passed here, unlike in the upload above; the blanks have to come out of the
    // snapshot itself.
    const GuardedChannelUpload r =
        restoreChannelSnapshot(link, prompter, settings, g.snapshotPath, {.dataFolder = data}, {}, {});
    ASSERT_FALSE(r.stoppedBeforeUpload) << r.error.toStdString();
    EXPECT_TRUE(r.verified && r.differences.empty())
        << (r.differences.empty() ? r.verifyError : differenceLine(r.differences.front())).toStdString();
    EXPECT_EQ(s.channels[1].tag, "    CENTRED");
    EXPECT_EQ(s.channels[2].tag, "           RIGHT");
    EXPECT_EQ(s.banks[0].tag, "   BANK");
    EXPECT_EQ(memory(s), before);
}

TEST_F(Exactness, PriorityChannelThousandReadsBackAsThousand) {
    sim::InProcessScanner sim{scanner::BC250Family, "BC785D"};
    scanner::ScannerLink link{sim.transport, prompter, nullptr, &sim.clock};
    link.setModel(scanner::BC250Family);
    link.setSpeed(sim.line.bitsPerSecond());
    link.OpenScannerPort();
    channels::BankFile file{settings, prompter};
    fill(file, {{1000, 0, "Priority Channel", "PRI"}, {999, 462.5, "", "FM"}});
    // Channels 901 to 1000 are the tenth hundred, so the PRI row for channel 1000 lands in
    // banks[9], the bank that is read back below by its letter J.
    const GuardedChannelUpload g = runGuardedChannelUpload(
        link, file.table(), prompter, settings, {.start = 901, .stop = 1000}, {.dataFolder = data}, {}, {});
    ASSERT_FALSE(g.stoppedBeforeUpload) << g.error.toStdString();
    EXPECT_EQ(sim.scanner.state().banks[9].priorityChannel, 1000);
    EXPECT_TRUE(g.verified && g.differences.empty())
        << (g.differences.empty() ? g.verifyError : differenceLine(g.differences.front())).toStdString();
    EXPECT_EQ(link.ReadBankPriorityChannel('J'), 1000);
    // On a scanner of 500 channels "000" is no channel.
    sim::InProcessScanner small{scanner::BC780XLT};
    scanner::ScannerLink smallLink{small.transport, prompter, nullptr, &small.clock};
    smallLink.setModel(scanner::BC780XLT);
    smallLink.setSpeed(small.line.bitsPerSecond());
    smallLink.OpenScannerPort();
    // Zero is the answer for a bank without a priority channel, so it must not be turned into 1000
    // on this model.
    EXPECT_EQ(smallLink.ReadBankPriorityChannel('J'), 0);
}

TEST_F(Exactness, FrequenciesFromThousandMegahertzAreRefusedNamingTheChannel) {
    // The record rules refuse the row as it is posted.
    channels::BankFile file{settings, prompter};
    // 999.9999 is the highest value that passes. The row is posted before the rules are attached
    // and stays in range for the uploads below, where it must not be reported.
    fill(file, {{1, 999.9999, "FITS", "FM"}});
    channels::ChannelRules rules{settings};
    rules.attach(file.table());
    auto& t = file.table();
    t.Append();
    t.setInteger("Channel", 7);
    t.setFloat("Frequency", 1000.0);
    try {
        // Has to throw; reaching the line after it is the failure.
        t.Post();
        ADD_FAILURE() << "posted";
    } catch (const engine::EngineError& e) {
        EXPECT_STREQ(e.what(),
                     "Channel 7: 1000.0000 MHz is above 999.9999 MHz, the highest frequency a scanner "
                     "channel holds.");
    }
    // The refused record is still open for editing. Left in the table, channel 7 would fall inside
    // the 1 to 10 range below and count as a second row out of range.
    t.Cancel();

    // Rows stored before (another program, an older version) stop the upload before any command.
    t.beforePost = nullptr;
    t.Append();
    t.setInteger("Channel", 3);
    t.setFloat("Frequency", 1240.5);
    t.Post();
    sim::InProcessScanner sim{scanner::BC780XLT};
    scanner::ScannerLink link{sim.transport, prompter, nullptr, &sim.clock};
    link.setModel(scanner::BC780XLT);
    link.setSpeed(sim.line.bitsPerSecond());
    link.OpenScannerPort();
    const QString before = memory(sim.scanner.state());
    // Counted after the port is open, so that commands sent while opening it do not spoil the
    // comparison at the end.
    const int commands = sim.line.commandCount();
    // The refusal must not depend on the snapshot. With one asked for, it has to come even before
    // the snapshot's reads, as those would raise the command count.
    for (bool snapshot : {true, false}) {
        const GuardedChannelUpload g =
            runGuardedChannelUpload(link, t, prompter, settings, {.start = 1, .stop = 10},
                                    {.snapshot = snapshot, .dataFolder = data}, {}, {});
        EXPECT_TRUE(g.stoppedBeforeUpload && g.rowsRefused);
        EXPECT_TRUE(
            g.error.endsWith("\nChannel 3: 1240.5000 MHz is above 999.9999 MHz, the highest frequency "
                             "a scanner channel holds."))
            << g.error.toStdString();
    }
    // The upload on its own refuses too, and says so.
    channels::ChannelUpload upload(link, t, prompter);
    // Exactly one: channel 3 is over the limit, while channel 1 at 999.9999 MHz is not.
    EXPECT_EQ(upload.run({.start = 1, .stop = 10}).outOfRange.size(), 1);
    EXPECT_TRUE(prompter.log.last().contains("Channel 3: 1240.5000 MHz"))
        << prompter.log.last().toStdString();
    // Covers all three attempts together, the two guarded ones and the direct one.
    EXPECT_EQ(sim.line.commandCount(), commands);
    EXPECT_EQ(memory(sim.scanner.state()), before);
}

} // namespace
} // namespace qv::snapshots

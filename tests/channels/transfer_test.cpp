// Channels to the in-process simulator and back: a round trip per model, the selection upload's
// renumbering, refused commands, the tone that was not read, a second download's bank label, a
// cancel and a silent port.
#include "bank_fixture.h"

#include "channels/channel_download.h"
#include "channels/channel_grid.h"
#include "channels/channel_upload.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"

#include <algorithm>

namespace qv::channels::test {
namespace {

using scanner::ScannerLink;

// A simulator with a link connected to it. The link uses the simulator's transport and clock, so
// sim must be declared before link and outlive it; model and line speed are set before the port is
// opened.
struct Scanner {
    sim::InProcessScanner sim;
    ScannerLink link;
    Scanner(int model, const QString& name, core::Prompter& prompter)
        : sim(model, name), link(sim.transport, prompter, nullptr, &sim.clock) {
        link.setModel(model);
        link.setSpeed(sim.line.bitsPerSecond());
        link.OpenScannerPort();
    }
    // Reads the simulator's memory directly, past the link, so an upload can be checked without
    // trusting a download. The index is the channel number itself, counted from 1.
    const sim::MemoryChannel& channel(int n) { return sim.scanner.state().channels[size_t(n)]; }
};

struct ChannelTransfer : BankFixture {
    // Twenty channels with every setting the scanners keep, plus a bank label row and a priority row.
    void fill(int priorityChannel, int labelChannel) {
        // The lists differ in length and are walked with the remainder of n, so settings meet in
        // varying combinations. Channel 5, for example, gets FM, tone -100.0, delay amount -10 and
        // step .0125.
        const char* modes[] = {"NFM", "FM", "AM", "WFM"};
        const char* tones[] = {"-100.0", "23.0", "", "67.0", "754.0"};
        const char* amounts[] = {"1", "2", "4", "-2", "-5", "-10", "999"};
        const char* steps[] = {"0", ".0125", ".005", ".1"};
        auto& t = table();
        for (int n = 1; n <= 20; ++n) {
            t.Append();
            t.setInteger("Channel", n);
            t.setString("Mode", modes[n % 4]);
            // Channel 7 comes to 151.0 + 7 * 0.0125 = 151.0875, the value the round trip looks for
            // in the scanner.
            t.setFloat("Frequency", 151.0 + 0.0125 * n);
            t.setString("Tone", tones[n % 5]);
            t.setString("AlphaTag", ("TAG " + std::to_string(n)).c_str());
            t.setBool("ChannelLO", n % 3 == 0);
            t.setBool("Delay", n % 2 == 0);
            t.setString("DelayAmt", amounts[n % 7]);
            t.setBool("Attenuate", n % 4 == 1);
            t.setBool("Tape", n % 5 == 2);
            t.setBool("BeepAlert", n % 6 == 3);
            t.setString("StepSize", steps[n % 4]);
            t.setBool("Trunked", n == 7);
            t.setString("User", "Fire");
            t.Post();
        }
        // Both extra rows use modes of their own, so they cannot collide with a channel row under
        // the unique channel and mode key.
        t.Append();
        t.setInteger("Channel", labelChannel);
        t.setString("Mode", "BNK");
        t.setString("AlphaTag", "LABEL");
        t.Post();
        t.Append();
        t.setInteger("Channel", priorityChannel);
        t.setString("Mode", "PRI");
        t.setString("AlphaTag", "Priority Channel");
        t.Post();
    }
    // The grid's text of the given fields for every channel row, in the window's order.
    std::vector<std::string> rows(const std::vector<const char*>& fields) {
        std::vector<std::string> out;
        auto& t = table();
        for (uint32_t r : t.visibleRecords()) {
            t.GoTo(r);
            // Label and priority rows are left out because they are checked separately, and not
            // every model can give the label back.
            if (!isChannelRow(t)) continue;
            std::string line;
            for (const char* f : fields)
                line += displayText(t.fields()[size_t(t.fieldIndex(f))], t.recordData(r)).toStdString() + "|";
            out.push_back(line);
        }
        return out;
    }
};

// Each model uploads the same rows, then downloads them into a new, empty file, and the grid texts
// of the fields that model keeps must agree.
TEST_F(ChannelTransfer, RoundTripPerModelGivesBackTheSameRows) {
    struct Model {
        int model;
        const char* name;
        std::vector<const char*> kept; // what the model stores and reads back
    };
    const std::vector<const char*> common{"Channel", "Mode", "Frequency", "ChannelLO",
                                          "Delay",   "Tape", "Attenuate"};
    auto with = [&](std::vector<const char*> more) {
        auto all = common;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::vector<const char*> full{"Tone", "AlphaTag", "DelayAmt", "StepSize", "BeepAlert", "Trunked"};
    const Model models[] = {
        {scanner::BC895XLT, "BC895XLT", common},      {scanner::BC245XLT, "BC245XLT", common},
        {scanner::Pro2052, "PRO2052", common},        {scanner::BC780XLT, "BC780XLT", with(full)},
        {scanner::BC250Family, "BC785D", with(full)},
    };
    for (const auto& m : models) {
        SCOPED_TRACE(m.name);
        file.newFile(path((std::string(m.name) + ".DBF").c_str()));
        // Both priority numbers lie in bank B, which begins at 101 on the larger model and at 51
        // on the others.
        const int priority = m.model == scanner::BC250Family ? 120 : 57;
        const int label = m.model == scanner::BC250Family ? 101 : 51; // the first channel of bank B
        fill(priority, label);
        Scanner s(m.model, m.name, prompter);
        ChannelUpload upload(s.link, table(), prompter);
        // The range reaches 200, yet only the twenty channel rows count as written; the label and
        // priority rows travel as bank settings.
        const auto up = upload.run({.start = 1, .stop = 200});
        EXPECT_EQ(up.written, 20);
        EXPECT_TRUE(up.refused.empty()) << up.summary().toStdString();
        // The scanner holds frequencies as whole numbers of 100 Hz, so 151.0875 MHz becomes
        // 1510875.
        EXPECT_EQ(s.channel(7).frequency, 1510875);
        // Banks are indexed from 0, unlike channels, so index 1 is bank B.
        const auto& bankB = s.sim.scanner.state().banks[1];
        EXPECT_EQ(bankB.priorityChannel, priority);
        // This goes by the order of the model constants, so where a new model is placed decides
        // whether tones and tags are expected of it.
        if (m.model >= scanner::BC780XLT) {
            EXPECT_EQ(s.channel(5).tone, 12) << "-100.0 travels as code 12";
            // The minus sign of a tone is not part of its code: it travels as the separate lockout
            // flag, set for -100.0 and clear for 23.0.
            EXPECT_TRUE(s.channel(5).toneLockout);
            EXPECT_EQ(s.channel(1).tone, 39) << "23.0 travels as code 39";
            EXPECT_FALSE(s.channel(1).toneLockout);
            EXPECT_EQ(bankB.tag, "LABEL") << "the label row names bank B";
        }
        // Taken before newFile replaces the table's contents, since the uploaded rows cannot be
        // read through this table afterwards.
        const auto before = rows(m.kept);

        file.newFile(path((std::string(m.name) + "B.DBF").c_str()));
        ChannelDownload download(s.link, table(), rules, prompter);
        // Stopping at 120 covers every channel, the label and the priority channel on both bank
        // sizes.
        const auto down = download.run({.start = 1, .stop = 120});
        EXPECT_EQ(down.added, 20);
        auto after = rows(m.kept);
        EXPECT_EQ(after, before);
        const auto all = shown();
        EXPECT_EQ(std::count(all.begin(), all.end(), std::to_string(priority) + " PRI Priority Channel"), 1);
        // Models below BC780XLT have no bank tag to send back, so no label row may appear for
        // them.
        EXPECT_EQ(std::count(all.begin(), all.end(), std::to_string(label) + " BNK LABEL"),
                  m.model >= scanner::BC780XLT ? 1 : 0);
    }
}

// Selected rows are taken in channel order, not in the order of the selection: 3, 9, 17 and 250 go
// to 101 to 104. The unselected row 5 leaves no gap.
TEST_F(ChannelTransfer, SelectionUploadWritesSelectedRowsToConsecutiveChannels) {
    const long r17 = add({17, "FM", "C", 151.0});
    const long r3 = add({3, "FM", "A", 152.0});
    add({5, "FM", "unselected", 153.0});
    const long r250 = add({250, "FM", "D", 154.0});
    const long r9 = add({9, "FM", "B", 155.0});
    Scanner s(scanner::BC780XLT, "BC780XLT", prompter);
    ChannelUpload upload(s.link, table(), prompter);
    const auto r =
        upload.run({.start = 101, .stop = 200, .selectedOnly = true, .selected = {r17, r3, r250, r9}});
    EXPECT_EQ(r.written, 4);
    EXPECT_EQ(s.channel(101).tag, "A");
    EXPECT_EQ(s.channel(102).tag, "B");
    EXPECT_EQ(s.channel(103).tag, "C");
    EXPECT_EQ(s.channel(104).tag, "D");
    // Four rows fill four channels, and the rest of the range up to 200 is left untouched.
    EXPECT_EQ(s.channel(105).frequency, 0);

    // Fewer channels than rows: the question names the room, and No writes nothing.
    prompter.answers = {false};
    // Channels 1 to 2 have room for two of the three rows, which triggers the question; the
    // scripted answer is No.
    const auto none = upload.run({.start = 1, .stop = 2, .selectedOnly = true, .selected = {r17, r3, r250}});
    EXPECT_FALSE(none.ran);
    EXPECT_TRUE(
        prompter.log.contains("question: Only the first 2 channels will be uploaded.  You may want to "
                              "increase the Stop At Channel number. Continue Uploading?"));
}

TEST_F(ChannelTransfer, RefusedCommandsNameTheirChannels) {
    add({1, "FM", "A", 151.0});
    add({2, "FM", "B", 152.0});
    Scanner s(scanner::BC780XLT, "BC780XLT", prompter);
    // The replies are used up in order, so channel 1 gets OK for its LO command and channel 2 gets
    // NG. One refused command is enough to list the channel as refused and not count it as
    // written.
    s.sim.scanner.scriptReplies("LO", {"OK", "NG"});
    ChannelUpload upload(s.link, table(), prompter);
    const auto r = upload.run({.start = 1, .stop = 10});
    EXPECT_EQ(r.refused, std::vector<int>{2});
    EXPECT_EQ(r.summary(), "1 channel written, 0 unchanged; refused by the scanner: 2");
}

// The download updates the existing row for channel 1. Values it did not get from the scanner, the
// tone and the user, must survive.
TEST_F(ChannelTransfer, DownloadKeepsToneNotReadAndUpdatesTheBankLabel) {
    const long row = add({1, "FM", "", 0, "Fire"});
    table().GoTo(row);
    table().Edit();
    table().setString("Tone", "88.5");
    table().Post();
    Scanner s(scanner::BC780XLT, "BC780XLT", prompter);
    auto& state = s.sim.scanner.state();
    state.channels[1].frequency = 1510000;
    state.channels[1].tone = 0;
    state.banks[0].tag = "FIRST";
    // Only commands matching CS go unanswered, so the tone cannot be read while the other settings
    // still arrive. The 0 in the scanner's memory must not be taken for a tone that was read.
    s.sim.line.addFault({.kind = sim::Fault::Kind::NoReply, .match = "CS"});
    ChannelDownload download(s.link, table(), rules, prompter);
    download.run({.start = 1, .stop = 1});
    // Changing the tag between two downloads tells an update from an insertion: a second label row
    // would repeat channel 1 and BNK and be counted as hidden.
    state.banks[0].tag = "SECOND";
    download.run({.start = 1, .stop = 1});
    EXPECT_EQ(shown(), (std::vector<std::string>{"1 BNK SECOND", "1 FM "}));
    EXPECT_EQ(file.hiddenRowCount(), 0) << "one label row per bank, however often it is downloaded";
    table().GoTo(row);
    EXPECT_EQ(table().getString("Tone"), "88.50000") << "a tone that was not read is not replaced";
    EXPECT_EQ(table().getString("User"), "Fire");
}

TEST_F(ChannelTransfer, CancelStopsBetweenChannelsAndASilentPortWritesNothing) {
    for (int n = 1; n <= 10; ++n)
        add({n, "FM", "", 151.0 + n});
    Scanner s(scanner::BC780XLT, "BC780XLT", prompter);
    // The cancel comes at the sixth call to process events. How many calls one channel takes is
    // not fixed here, so the test asks only for fewer than ten written and for channel 10
    // untouched.
    prompter.onProcessEvents = [](core::ScriptedPrompter& p) {
        if (p.processEventsCalls == 6) p.setCancelRequested(true);
    };
    ChannelUpload upload(s.link, table(), prompter);
    const auto r = upload.run({.start = 1, .stop = 10});
    EXPECT_TRUE(r.cancelled);
    EXPECT_LT(r.written, 10);
    EXPECT_EQ(s.channel(10).frequency, 0);
    // The hook is removed so that it plays no part in the silent port runs below.
    prompter.onProcessEvents = {};

    Scanner silent(scanner::BC780XLT, "BC780XLT", prompter);
    // A fault without a match text applies to all commands, so the port never answers. Both
    // directions report that through answered, and the download adds or updates no row.
    silent.sim.line.addFault({.kind = sim::Fault::Kind::NoReply});
    ChannelDownload download(silent.link, table(), rules, prompter);
    const auto d = download.run({.start = 1, .stop = 5});
    EXPECT_FALSE(d.answered);
    EXPECT_EQ(d.added + d.updated, 0);
    ChannelUpload upload2(silent.link, table(), prompter);
    EXPECT_FALSE(upload2.run({.start = 1, .stop = 10}).answered);
}

} // namespace
} // namespace qv::channels::test

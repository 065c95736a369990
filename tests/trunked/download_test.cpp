// The download against the simulated scanner: a round trip into empty tables, updates in place,
// and what silence, a lost port, a stop and a refused record leave behind.
#include "trunked_fixture.h"

#include "scanner/qstring_printer.h"

namespace qv::trunked {
namespace {

const std::vector<std::string> kTalkgroupFields = {"System",  "Talkgroup", "Bank",      "Channel",
                                                   "CH_Name", "CustomLog", "BeepAlert", "Lockout"};
const std::vector<std::string> kFrequencyFields = {"System", "Channel", "Frequency", "Control", "Notes"};
const std::vector<std::string> kSystemFields = {"System", "TTType", "Brand",  "Type",   "Notes",
                                                "Block0", "Block1", "Block2", "Block3", "Block4",
                                                "Block5", "Block6", "Block7"};

// The small system uploaded into bank B of a simulated scanner.
struct Programmed {
    Tables source;
    Scanner scanner;
    explicit Programmed(int model) : scanner(source.prompter, model) {
        addMetro(source);
        UploadOptions o = initialUploadOptions(model);
        o.system = "Metro";
        o.bankPosition = 1;
        o.startChannel = sim::describedScanner(model)->bankSize + 1;
        o.trunk = *lookUpSystem(source.refs.systems, "Metro");
        TrunkedUpload upload(scanner.link, &source.talkgroups, &source.refs.frequencies.table());
        EXPECT_EQ(upload.run(o), Outcome::Completed);
        scanner.commands.clear();
    }
};

struct Download {
    Tables tables;
    QStringList statuses;
    std::function<void(TrunkedDownload&)> prepare;
    DownloadCounts counts;

    Outcome run(Scanner& s, DownloadOptions o) {
        TrunkedDownload download(s.link, &tables.talkgroups, &tables.refs.systems, &tables.refs.frequencies,
                                 &tables.rules);
        download.onStatus = [this](const QString& text) { statuses << text; };
        if (prepare) prepare(download);
        const Outcome outcome = download.run(o);
        counts = download.counts();
        return outcome;
    }
    std::vector<std::string> talkgroups() { return Tables::rows(tables.talkgroups, kTalkgroupFields); }
    std::vector<std::string> frequencies() {
        return Tables::rows(tables.refs.frequencies.table(), kFrequencyFields);
    }
    std::vector<std::string> systems() { return Tables::rows(tables.refs.systems.table(), kSystemFields); }
    bool allBrowsing() {
        return tables.talkgroups.state() == engine::Table::State::Browse &&
               tables.refs.frequencies.table().state() == engine::Table::State::Browse &&
               tables.refs.systems.table().state() == engine::Table::State::Browse;
    }
};

DownloadOptions bankB(int model, const QString& system = "Metro") {
    DownloadOptions o = initialDownloadOptions(model);
    o.system = system;
    o.bankPosition = 1;
    o.startChannel = sim::describedScanner(model)->bankSize + 1;
    o.stopChannel = o.startChannel + sim::describedScanner(model)->bankSize - 1;
    return o;
}

TEST(Download, RoundTripIntoEmptyTablesGivesTheSystemBack) {
    Programmed p(scanner::BC780XLT);
    Download d;
    ASSERT_EQ(d.run(p.scanner, bankB(scanner::BC780XLT)), Outcome::Completed);
    EXPECT_EQ(d.statuses.last(), "Downloading Complete");
    EXPECT_EQ(d.systems(),
              (std::vector<std::string>{
                  "System=Metro TTType=1 Brand=Motorola Type=Type I/II Notes=Downloaded from Scanner "
                  "Block0=3 Block1=3 Block2=4 Block3=4 Block4=0 Block5=0 Block6=12 Block7=12"}));
    // Channels 51, 52 and 55 of bank B are the bank's channels 1, 2 and 5.
    EXPECT_EQ(d.frequencies(),
              (std::vector<std::string>{"System=Metro Channel=1 Frequency=851.0125 Control=F Notes=Metro",
                                        "System=Metro Channel=2 Frequency=853.5000 Control=F Notes=Metro",
                                        "System=Metro Channel=5 Frequency=852.0125 Control=F Notes=Metro"}));
    // The lock-out is not read back; slot 11 never reached the scanner.
    EXPECT_EQ(d.talkgroups(),
              (std::vector<std::string>{
                  "System=Metro Talkgroup=2001 Bank=J Channel=3 CH_Name=Police CustomLog=F "
                  "BeepAlert=F Lockout=F",
                  "System=Metro Talkgroup=5001 Bank=F Channel=2 CH_Name=Mutual CustomLog=F "
                  "BeepAlert=F Lockout=F",
                  "System=Metro Talkgroup=12345 Bank=A Channel=1 CH_Name=Fire CustomLog=T "
                  "BeepAlert=T Lockout=F",
                  "System=Metro Talkgroup=ScanList AT Bank=B Channel=0 CH_Name=Dispatch CustomLog=F "
                  "BeepAlert=F Lockout=F"}));
}

TEST(Download, ModelsWithoutTagsReadIdsAndPriorities) {
    Programmed p(scanner::BC245XLT);
    Download d;
    ASSERT_EQ(d.run(p.scanner, bankB(scanner::BC245XLT)), Outcome::Completed);
    EXPECT_EQ(d.systems().size(), 1u);
    // Its "PM" has no trunk mark, so no channel reads back as a trunk frequency.
    EXPECT_TRUE(d.frequencies().empty());
    EXPECT_EQ(
        d.talkgroups(),
        (std::vector<std::string>{
            "System=Metro Talkgroup=2001 Bank=J Channel=3 CH_Name= CustomLog=F BeepAlert=F Lockout=F",
            "System=Metro Talkgroup=5001 Bank=F Channel=2 CH_Name= CustomLog=F BeepAlert=F Lockout=F",
            "System=Metro Talkgroup=12345 Bank=A Channel=1 CH_Name= CustomLog=T BeepAlert=F Lockout=F"}));
}

TEST(Download, ASecondDownloadUpdatesInPlace) {
    Programmed p(scanner::BC250Family);
    Download d;
    // The user's own records of the slots: list A written as "1", a tag record of another name.
    d.tables.talkgroup({{"System", "METRO"},
                        {"Talkgroup", "999"},
                        {"Bank", "1"},
                        {"Channel", "1"},
                        {"CH_Name", "Old"},
                        {"Notes", "mine"}});
    d.tables.talkgroup({{"System", "Metro"},
                        {"Talkgroup", "ScanList AT"},
                        {"Bank", "B"},
                        {"Channel", "0"},
                        {"CH_Name", "Old tag"}});
    // Slot 10 of list A is the priority slot; the scanner says "0" for it.
    sim::ScanList& a = p.scanner.sim.scanner.state().trunkBanks[1].lists[0];
    a.ids[9] = "000777";
    a.prioritySlot = 10;
    ASSERT_EQ(d.run(p.scanner, bankB(scanner::BC250Family)), Outcome::Completed);
    const auto first = d.talkgroups();
    const auto frequencies = d.frequencies();
    EXPECT_EQ(first.size(), 5u);
    EXPECT_EQ(d.counts.talkgroupsUpdated, 1);
    d.tables.talkgroups.First();
    ASSERT_TRUE(d.tables.talkgroups.LocateField("Notes", "mine"));
    EXPECT_EQ(d.tables.talkgroups.getString("Talkgroup"), "12345");
    EXPECT_EQ(d.tables.talkgroups.getString("Bank"), "A");
    EXPECT_EQ(d.tables.talkgroups.getString("CH_Name"), "Fire");
    EXPECT_NE(
        std::find(first.begin(), first.end(),
                  "System=Metro Talkgroup=777 Bank=A Channel=10 CH_Name= CustomLog=T BeepAlert=F Lockout=F"),
        first.end());
    EXPECT_NE(std::find(first.begin(), first.end(),
                        "System=Metro Talkgroup=ScanList AT Bank=B Channel=0 CH_Name=Dispatch CustomLog=F "
                        "BeepAlert=F Lockout=F"),
              first.end());
    // Again: nothing added twice, the system left as it is.
    ASSERT_EQ(d.run(p.scanner, bankB(scanner::BC250Family)), Outcome::Completed);
    EXPECT_EQ(d.talkgroups(), first);
    EXPECT_EQ(d.frequencies(), frequencies);
    EXPECT_EQ(d.systems().size(), 1u);
    EXPECT_EQ(d.counts.frequencies + d.counts.systems + d.counts.talkgroupsAdded + d.counts.scanListTags, 0);
}

TEST(Download, WithoutTrunkTracking) {
    // A BC245XLT that never reports tracking gives no IDs; a BC780XLT still reads them by "TG".
    for (int model : {scanner::BC245XLT, scanner::BC780XLT}) {
        Programmed p(model);
        p.scanner.sim.scanner.scriptReplies("MD", QList<QByteArray>(5000, "MD02"));
        Download d;
        DownloadOptions o = bankB(model);
        o.downloadFrequencies = false;
        ASSERT_EQ(d.run(p.scanner, o), Outcome::Completed) << model;
        EXPECT_EQ(d.talkgroups().size(), model == scanner::BC245XLT ? 0u : 4u) << model;
        // Without tracking, priorities stop after the first list.
        EXPECT_FALSE(p.scanner.commands.contains("PI B")) << model;
    }
}

TEST(Download, Pro2052AsksForManualTuning) {
    for (bool ok : {false, true}) {
        Programmed p(scanner::Pro2052);
        p.scanner.sim.scanner.state().mode = sim::Mode::TrunkTracking; // tuned by hand
        Download d;
        p.source.prompter.answers = {ok};
        DownloadOptions o = bankB(scanner::Pro2052);
        o.downloadFrequencies = false;
        EXPECT_EQ(d.run(p.scanner, o), ok ? Outcome::Completed : Outcome::Cancelled);
        EXPECT_TRUE(p.source.prompter.log.contains("question: Manually tune the Pro2052 to the Trunked "
                                                   "System you want to download. Click OK when ready, "
                                                   "or Cancel."));
        EXPECT_EQ(d.talkgroups().size(), ok ? 1u : 0u);
    }
}

// A user must never be told a download succeeded when nothing was read, nor get a system invented.
TEST(Download, SilenceAndUnreadableTypesAddNothing) {
    Tables holder;
    {
        Scanner s(holder.prompter, scanner::BC780XLT);
        s.sim.transport.failOpen({scanner::OpenFailure::Kind::NotFound, "no such device"});
        Download d;
        EXPECT_EQ(d.run(s, bankB(scanner::BC780XLT)), Outcome::PortNotOpened);
        EXPECT_EQ(d.statuses.last(), "Could Not Open Communications Port");
    }
    {
        Scanner s(holder.prompter, scanner::BC780XLT);
        sim::Fault silent;
        silent.kind = sim::Fault::Kind::NoReply;
        s.sim.line.addFault(silent);
        Download d;
        EXPECT_EQ(d.run(s, bankB(scanner::BC780XLT)), Outcome::NoAnswer);
        EXPECT_EQ(d.statuses.last(), "Downloading Failed: No Reply from the Scanner");
        EXPECT_TRUE(d.systems().empty());
        EXPECT_TRUE(d.frequencies().empty());
        EXPECT_TRUE(d.talkgroups().empty());
    }
    {
        // A bank the scanner holds no system in: its type reads as none.
        Scanner s(holder.prompter, scanner::BC780XLT);
        Download d;
        DownloadOptions o = bankB(scanner::BC780XLT, "Nowhere");
        o.downloadScanLists = false;
        EXPECT_EQ(d.run(s, o), Outcome::Completed);
        EXPECT_TRUE(d.statuses.contains("No System Type Read: System Not Added"));
        EXPECT_TRUE(d.systems().empty());
    }
}

TEST(Download, StopOrALostPortLeaveOnlyWholeRecords) {
    for (bool vanish : {false, true}) {
        Programmed p(scanner::BC780XLT);
        Download d;
        TrunkedDownload* running = nullptr;
        d.prepare = [&](TrunkedDownload& down) { running = &down; };
        if (vanish) {
            sim::Fault gone;
            gone.kind = sim::Fault::Kind::Vanish;
            gone.match = "IC F";
            p.scanner.sim.line.addFault(gone);
        } else {
            p.source.prompter.onProcessEvents = [&](core::ScriptedPrompter&) {
                if (running && !p.scanner.commands.isEmpty() && p.scanner.commands.last().startsWith("IC F"))
                    running->requestStop();
            };
        }
        EXPECT_EQ(d.run(p.scanner, bankB(scanner::BC780XLT)),
                  vanish ? Outcome::PortLost : Outcome::Cancelled);
        EXPECT_EQ(d.statuses.last(),
                  vanish ? "Downloading Stopped: Lost Contact with the Scanner. Last slot read: E10"
                         : "Downloading Canceled");
        EXPECT_TRUE(d.allBrowsing());
        // Lists A to E were read and posted before the stop; nothing of F or later.
        EXPECT_EQ(d.talkgroups().size(), 2u) << vanish;
        EXPECT_EQ(d.frequencies().size(), 3u);
        EXPECT_FALSE(p.scanner.link.isOpen());
    }
}

TEST(Download, ARefusedFrequencyIsCancelledNotLeftHalfWritten) {
    Programmed p(scanner::BC780XLT);
    // A mutual-aid channel among the trunk frequencies; the user declines to add it.
    sim::MemoryChannel& ch = p.scanner.sim.scanner.state().channels[53];
    ch.frequency = 8660125;
    ch.trunk = true;
    Download d;
    d.tables.prompter.answers = {false};
    DownloadOptions o = bankB(scanner::BC780XLT);
    o.downloadScanLists = false;
    ASSERT_EQ(d.run(p.scanner, o), Outcome::Completed);
    EXPECT_TRUE(d.allBrowsing());
    EXPECT_EQ(d.frequencies().size(), 3u);
    EXPECT_EQ(d.tables.refs.frequencies.table().RecCount(), 3);
}

} // namespace
} // namespace qv::trunked

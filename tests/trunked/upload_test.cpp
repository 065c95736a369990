// The upload against the simulated scanner: the command stream per model, clearing, cancel,
// silence and the choices a user can get wrong.
#include "trunked_fixture.h"

#include "scanner/qstring_printer.h"

#include "trunked/left_out.h"
#include "trunked/trunk_bank.h"

namespace qv::trunked {
namespace {

// Bank positions count from zero, so the start channel is the bank size times the position plus
// one. With 50 channels to a bank, position 1 starts at 50 * 1 + 1 = 51, the PM051 of model 3's
// stream below. The described scanner is used without a check, so the model number must be one the
// simulator knows.
UploadOptions metroOptions(int model, int bankPosition = 1) {
    UploadOptions o = initialUploadOptions(model);
    o.system = QStringLiteral("Metro");
    o.bankPosition = bankPosition;
    o.startChannel = sim::describedScanner(model)->bankSize * bankPosition + 1;
    return o;
}

// Joins one set of tables with one simulated scanner. A test that needs to plant faults or scanner
// state calls start() first and then run(options); run(model, options) does both in one go. The
// tables are declared before the scanner, so they outlive the scanner that was given their
// prompter.
struct Upload {
    Tables tables;
    // Null until start() has run. run(options) and bank() use it unchecked, so start() has to come
    // first.
    std::unique_ptr<Scanner> scanner;
    QStringList statuses;
    // Called with the upload just before it runs, after the status callback is in place. It is a
    // test's one way to get hold of the TrunkedUpload, which is local to run() and gone once run()
    // returns.
    std::function<void(TrunkedUpload&)> prepare;

    Upload() { addMetro(tables); }
    void start(int model, const QString& name = {}) {
        scanner = std::make_unique<Scanner>(tables.prompter, model, name);
    }
    // The options arrive by value because the system's trunking data is filled in here. A name the
    // systems table does not know, such as an empty one, leaves the trunk part as it came, and the
    // upload itself has to refuse the choice. The scanner outlives the upload, so its commands and
    // memory can be examined afterwards.
    Outcome run(UploadOptions o) {
        if (const auto system = lookUpSystem(tables.refs.systems, o.system)) o.trunk = *system;
        TrunkedUpload upload(scanner->link, &tables.talkgroups, &tables.refs.frequencies.table());
        upload.onStatus = [this](const QString& s) { statuses << s; };
        if (prepare) prepare(upload);
        return upload.run(o);
    }
    Outcome run(int model, UploadOptions o, const QString& name = {}) {
        start(model, name);
        return run(std::move(o));
    }
    // The default index 1 matches metroOptions' default bank position, that is bank B. The
    // reference points into the simulator's live state, so it stops being valid when start()
    // replaces the scanner.
    const sim::TrunkBank& bank(int index = 1) {
        return scanner->sim.scanner.state().trunkBanks[size_t(index)];
    }
};

// Bank B/2 of the small system, scan lists not cleared first. Talkgroups go in the table's
// order: 2001 (list J), 4001 (slot 11), 5001 (list F), 12345 (list A), then the tag record.
struct StreamCase {
    int model;
    // Compared as one whole text, so an extra, missing or reordered command fails the case. The
    // text starts right after the opening bracket and ends without a line break.
    const char* stream;
};

// Every stream uploads the same system. The three frequencies go to places 1, 2 and 5 of the bank,
// so model 0 gets PM031, PM032 and PM035 and nothing for 33 and 34. Talkgroup 4001 appears in no
// stream because slot 11 does not exist. Model 0 gets no IDs for lists F and J either, yet ILR
// 002001 is still sent: the lockout does not depend on the list. It also takes 12345 as five key
// presses after IC A1, where the others take the ID in one command, padded to 012345.
const StreamCase kStreams[] = {
    {0, R"(SI
QUF
IDF
MD
MD
KEY01
QUF
MA001
KEY13H
KEY21 B
PM031 08510125
PM032 08535000
PM035 08520125
MD
MD
KEY01
KEY13
MA001
KEY13
KEY21 B
MD
KEY01
KEY06H
KEY04
KEY01
ILR 002001
IC A1
KEY02 1
KEY02 2
KEY02 3
KEY02 4
KEY02 5
KEY04
IS AC)"},
    {1, R"(SI
QUF
IDF
MD
MD
KEY01
QUF
SB B
TR B 1
FB B 0 03
FB B 1 03
FB B 2 04
FB B 3 04
FB B 4 00
FB B 5 00
FB B 6 12
FB B 7 12
MD
KEY13H
KEY02 2
KEY04
MD
PM031 08510125
PM032 08535000
PM035 08520125
MD
MD
KEY01
KEY13
MA001
KEY13
MD
KEY01
KEY06H
KEY04
KEY01
IC J3 002001
ILR 002001
IC F2 005001
IC A1 012345
PI A1
IS AC)"},
    {2, R"(SI
QUF
IDF
MD
MD
KEY01
QUF
MA001
TR B 1
FB B 0 03
FB B 1 03
FB B 2 04
FB B 3 04
FB B 4 00
FB B 5 00
FB B 6 12
FB B 7 12
MD
KEY13H
KEY02 2
KEY04
KEY09
MD
PM051 08510125
PM052 08535000
PM055 08520125
MD
MD
KEY01
KEY13
KEY01
TG B A1 012345)"},
    {3, R"(SI
QUF
IDF
MD
LCD TRUNK
LCD TRUNK
KEY01
QUF
KEY11
KEY02 3
KEY02 2
KEY02 4
KEY04
KEY11
KEY11
KEY11
KEY11
SB B
MA001
TR B 1
FB B 0 03
FB B 1 03
FB B 2 04
FB B 3 04
FB B 4 00
FB B 5 00
FB B 6 12
FB B 7 12
PM051T08510125
TA C 051 Metro
PM052T08535000
TA C 052 Metro
PM055T08520125
TA C 055 Metro
MD
LCD TRUNK
LCD TRUNK
KEY01
KEY13
LCD TRUNK
KEY00
MD
KEY01
KEY01
KEY01
MD
IC J3 002001
TA I B J3 Police
BAF I B J3
ILR 002001
IC F2 005001
TA I B F2 Mutual
BAF I B F2
IC A1 012345
TA I B A1 Fire
PI A1
BAN I B A1
TA L B B Dispatch
IS AC)"},
    {4, R"(SI
QUF
IDF
MD
MA001
QUF
KEY11
KEY02 2
KEY02 2
KEY02 2
KEY02 7
KEY06H
KEY07
KEY01
MD
MA001
SB B
MA001
TR B 1
TBN B
FB B 0 03
FB B 1 03
FB B 2 04
FB B 3 04
FB B 4 00
FB B 5 00
FB B 6 12
FB B 7 12
PM101T08510125
TA C 101 Metro
PM102T08535000
TA C 102 Metro
PM105T08520125
TA C 105 Metro
MD
MA001
KEY00
KEY00
MD
KEY07
KEY07
MD
IC J3 002001
TA I B J3 Police
BAF I B J3
ILR 002001
IC F2 005001
TA I B F2 Mutual
BAF I B F2
IC A1 012345
TA I B A1 Fire
PI A1
BAN I B A1
TA L B B Dispatch
IS AC)"},
};

TEST(Upload, SendsEachModelsCommandStream) {
    for (const auto& c : kStreams) {
        Upload u;
        UploadOptions o = metroOptions(c.model);
        // Clearing would put a command for every slot into the stream; switching it off leaves
        // just the commands that carry the system.
        o.clearScanListsFirst = false;
        EXPECT_EQ(u.run(c.model, o), Outcome::Completed) << c.model;
        EXPECT_EQ(joined(u.scanner->commands), QString::fromLatin1(c.stream)) << "model " << c.model;
        EXPECT_EQ(u.statuses.last(), "Uploading Complete");
    }
}

// Looks at the memory of the simulated scanner rather than at the commands, so it also proves that
// the scanner accepted them. Clearing stays at its default here, and the values below must survive
// it.
TEST(Upload, LeavesTheScannerHoldingTheSystem) {
    Upload u;
    ASSERT_EQ(u.run(scanner::BC780XLT, metroOptions(scanner::BC780XLT)), Outcome::Completed);
    const sim::TrunkBank& b = u.bank();
    EXPECT_EQ(b.type, 1);
    // The eight values are those of the FB commands: blocks 0 and 1 get 03, blocks 2 and 3 get 04,
    // blocks 4 and 5 get 00, and blocks 6 and 7 get 12.
    EXPECT_EQ(b.fleetMap, (std::array<int, 8>{3, 3, 4, 4, 0, 0, 12, 12}));
    EXPECT_EQ(b.lists[0].ids[0], "012345");
    EXPECT_EQ(b.lists[0].idTags[0], "Fire");
    // The priority slot is stored as the number of the slot, counted from one, while the ids array
    // counts from zero. Slot A1 is therefore ids[0] here and prioritySlot 1.
    EXPECT_EQ(b.lists[0].prioritySlot, 1);
    EXPECT_TRUE(b.lists[0].beepAlerts[0]);
    EXPECT_EQ(b.lists[1].tag, "Dispatch");
    EXPECT_EQ(b.lists[5].ids[1], "005001"); // Bank "6" is list F
    EXPECT_EQ(b.lists[9].ids[2], "002001"); // Bank "10" is list J
    EXPECT_EQ(b.lockouts, QStringList{"002001"});
    EXPECT_EQ(b.enabledLists, "AC");
    // Slot 11 holds nothing anywhere, and no other system's talkgroup or frequency came along.
    for (const auto& list : b.lists)
        for (const auto& id : list.ids) {
            EXPECT_NE(id, "004001");
            EXPECT_NE(id, "007001"); // another system's talkgroup
        }
    // The channels of the whole scanner are searched, not just those of bank B, so a foreign
    // frequency written to a wrong bank is found too.
    for (const auto& ch : u.scanner->sim.scanner.state().channels)
        EXPECT_NE(ch.frequency, 8600000);
    // Channel 5 of the system went to the bank's fifth channel, the one after it to the sixth.
    EXPECT_EQ(u.scanner->sim.scanner.state().channels[55].frequency, 8520125);
    // The channels array is indexed by channel number: start channel 51 plus 4 gives 55 for the
    // fifth place of the bank.
    EXPECT_EQ(u.scanner->sim.scanner.state().channels[55].tag, "Metro");
}

// The upload reads tables that the user may have filtered and positioned in an open window. Each
// table is put in a state that differs from its initial one before the run: the frequencies get a
// filter of another system, the talkgroups a current record that is not the first.
TEST(Upload, GivesBackTheTablesFiltersAndRecords) {
    Upload u;
    engine::Table& tg = u.tables.talkgroups;
    engine::Table& fq = u.tables.refs.frequencies.table();
    ASSERT_TRUE(fq.Query("SYSTEM=\"Metro West\""));
    tg.Last();
    const long current = tg.RecNo();
    ASSERT_EQ(u.run(scanner::BC780XLT, metroOptions(scanner::BC780XLT)), Outcome::Completed);
    EXPECT_EQ(fq.queryExpression(), "SYSTEM=\"Metro West\"");
    // The text of a filter could come back without being applied; the count of one record shows
    // that it is in force again.
    EXPECT_EQ(fq.QueryRecCount(), 1);
    EXPECT_EQ(tg.queryExpression(), "");
    EXPECT_EQ(tg.RecNo(), current);
}

TEST(Upload, ClearsEveryScanListSlotFirst) {
    struct Case {
        int model;
        // Chooses the way IDs are written. With the wait, a scanner that tracks takes them by IC;
        // without it the same model takes them by TG, which is why one model is listed twice.
        bool wait;
        const char* firstClear; // the first command that empties slot A1
    };
    const Case cases[] = {
        {scanner::BC895XLT, true, "IC A1"},         {scanner::BC245XLT, true, "IC A1"},
        {scanner::Pro2052, true, "TG B A1 000000"}, {scanner::BC780XLT, true, "IC A1"},
        {scanner::BC780XLT, false, "TG B A1 0"},    {scanner::BC250Family, true, "IC A1"},
    };
    for (const auto& c : cases) {
        Upload u;
        u.start(c.model);
        // IDs left from an earlier programming in every list and slot.
        for (auto& list : u.scanner->sim.scanner.state().trunkBanks[1].lists)
            for (auto& id : list.ids)
                id = QStringLiteral("099999");
        UploadOptions o = metroOptions(c.model);
        o.waitForTrunkMode = c.wait;
        ASSERT_EQ(u.run(o), Outcome::Completed) << c.model;
        // The list is searched for a whole command, so "IC A1" does not match an "IC A1 012345"
        // that writes an ID.
        EXPECT_TRUE(u.scanner->commands.contains(c.firstClear)) << c.model;
        const char last = sim::describedScanner(c.model)->lastScanList;
        int left = 0;
        // Counts just the lists the model has: with 'E' as the last one, l runs from 0 to 4. The
        // lists beyond it were filled with the old ID as well, but no command can reach them, so
        // they must not be counted.
        for (int l = 0; l <= last - 'A'; ++l)
            for (const auto& id : u.bank().lists[size_t(l)].ids)
                left += id == "099999";
        EXPECT_EQ(left, 0) << c.model << (c.wait ? " waiting" : " not waiting");
        // The BC895XLT keeps the digits as they were keyed.
        EXPECT_EQ(u.bank().lists[0].ids[0], c.model == scanner::BC895XLT ? "12345" : "012345") << c.model;
    }
}

// When the upload does not wait for trunk mode, it cannot use IC, which depends on the scanner
// tracking. The last check makes sure that the ID is not sent both ways.
TEST(Upload, WithoutTrunkTrackingWritesIdsByTheTgCommand) {
    Upload u;
    UploadOptions o = metroOptions(scanner::BC780XLT);
    o.waitForTrunkMode = false;
    o.clearScanListsFirst = false;
    ASSERT_EQ(u.run(scanner::BC780XLT, o), Outcome::Completed);
    EXPECT_TRUE(u.scanner->commands.contains("TG B A1 012345"));
    EXPECT_TRUE(u.scanner->commands.contains("TG B J3 002001"));
    EXPECT_FALSE(u.scanner->commands.contains("IC A1 012345"));
}

// Type 8 goes out as TR B 8 and makes the ID eight characters wide, so 10123 becomes 00010123
// instead of the six characters of the other types. The ID goes by TG although the options here do
// not turn the trunk wait off.
TEST(Upload, LtrIdsGoOutWithEightCharacters) {
    Upload u;
    u.tables.system({{"System", "Harbor"}, {"TTType", "8"}});
    u.tables.talkgroup({{"System", "Harbor"}, {"Talkgroup", "10123"}, {"Bank", "A"}, {"Channel", "1"}});
    UploadOptions o = metroOptions(scanner::BC780XLT);
    o.system = "Harbor";
    o.clearScanListsFirst = false;
    ASSERT_EQ(u.run(scanner::BC780XLT, o), Outcome::Completed);
    EXPECT_TRUE(u.scanner->commands.contains("TR B 8"));
    EXPECT_TRUE(u.scanner->commands.contains("TG B A1 00010123"));
}

TEST(Upload, BankMenuDigitFollowsTheReportedScanner) {
    // The lock-out item sits one place further down the BC785D's and BC796D's menu.
    for (const auto& [name, digit] : {std::pair{"BC785D", "KEY02 7"},
                                      {"BC796D", "KEY02 7"},
                                      {"BC250D", "KEY02 6"},
                                      {"BC296D", "KEY02 6"}}) {
        Upload u;
        UploadOptions o = metroOptions(scanner::BC250Family);
        o.clearScanListsFirst = false;
        ASSERT_EQ(u.run(scanner::BC250Family, o, QString::fromLatin1(name)), Outcome::Completed);
        const QStringList& c = u.scanner->commands;
        // Finds where the menu is opened. The check that follows guards the slice, since indexOf
        // gives -1 when the key was not sent.
        const qsizetype menu = c.indexOf("KEY11");
        ASSERT_GE(menu, 0);
        EXPECT_EQ(c.mid(menu, 6), (QStringList{"KEY11", "KEY02 2", "KEY02 2", "KEY02 2", digit, "KEY06H"}))
            << name;
    }
}

// The system is checked before the bank, and each refusal gives one message. Both runs share the
// scanner from the single start(), so the empty command list at the end speaks for both of them.
TEST(Upload, MissingChoicesSendNothing) {
    Upload u;
    u.start(scanner::BC780XLT);
    UploadOptions o = metroOptions(scanner::BC780XLT);
    o.system.clear();
    EXPECT_EQ(u.run(o), Outcome::MissingChoice);
    o = metroOptions(scanner::BC780XLT, -1);
    EXPECT_EQ(u.run(o), Outcome::MissingChoice);
    EXPECT_EQ(u.tables.prompter.log, (QStringList{"message: First, Select a System to Upload.",
                                                  "message: First, Select a Bank to Upload To."}));
    EXPECT_TRUE(u.scanner->commands.isEmpty());
}

// A user must never be told that programming succeeded when nothing reached the scanner.
TEST(Upload, NeverReportsCompleteWhenNothingWasWritten) {
    {
        Upload u;
        u.start(scanner::BC780XLT);
        u.scanner->sim.transport.failOpen({scanner::OpenFailure::Kind::NotFound, "no such device"});
        EXPECT_EQ(u.run(metroOptions(scanner::BC780XLT)), Outcome::PortNotOpened);
        EXPECT_EQ(u.statuses.last(), "Could Not Open Communications Port");
        EXPECT_FALSE(u.statuses.contains("Uploading Complete"));
    }
    {
        Upload u;
        u.start(scanner::BC780XLT);
        // No match text is set, so the silence is not tied to a particular command and the scanner
        // is mute from the beginning.
        sim::Fault silent;
        silent.kind = sim::Fault::Kind::NoReply;
        u.scanner->sim.line.addFault(silent);
        const qint64 before = u.scanner->sim.clock.nowMs();
        EXPECT_EQ(u.run(metroOptions(scanner::BC780XLT)), Outcome::NoAnswer);
        EXPECT_EQ(u.statuses.last(), "Uploading Failed: No Reply from the Scanner");
        EXPECT_FALSE(u.scanner->link.isOpen());
        // It gave up after the first few commands instead of timing out on every one of them.
        EXPECT_LT(u.scanner->sim.clock.nowMs() - before, 1000);
    }
    // The scanner goes away or goes quiet part way: the stop names the last item it took whole, and
    // a quiet one is told by the one check that found it so, with nothing sent after it.
    using Kind = sim::Fault::Kind;
    struct Stop {
        Kind kind;
        const char* match; // the first command it fails
        const char* said;
        bool wait = true;
    };
    // The expected text follows from the order of the work: channels, then clearing, then IDs.
    // Slots are cleared A1 to A10, B1 to B10 and so on, so a failure at C1 reports B10. A failure
    // at the very first clear, A1, still reports channel 55. An ID counts once its tag and alert
    // are taken too, so a failure at the tag of F2 reports J3, although the IC command for F2 had
    // gone through.
    const Stop stops[] = {
        {Kind::Vanish, "MD", "Lost Contact with the Scanner"},
        {Kind::Vanish, "PM052", "Lost Contact with the Scanner. Last channel written: 51"},
        {Kind::Vanish, "IC A1", "Lost Contact with the Scanner. Last channel written: 55"},
        {Kind::Vanish, "IC C1", "Lost Contact with the Scanner. Last slot cleared: B10"},
        {Kind::Vanish, "TA I B F2", "Lost Contact with the Scanner. Last ID written: J3 002001"},
        {Kind::NoReply, "MD", "No reply from the scanner"},
        // Channel 52's frequency was taken, its alpha tag not.
        {Kind::NoReply, "TA C 052", "No reply from the scanner. Last channel written: 51"},
        {Kind::NoReply, "IC C1", "No reply from the scanner. Last slot cleared: B10"},
        // Cleared by "TG", whose replies only the drain before the next list reads.
        {Kind::NoReply, "TG B C3", "No reply from the scanner. Last slot cleared: C2", false},
        {Kind::NoReply, "TA I B F2", "No reply from the scanner. Last ID written: J3 002001"},
        {Kind::NoReply, "IS", "No reply from the scanner. Last ID written: A1 012345"},
    };
    for (const Stop& s : stops) {
        Upload u;
        u.start(scanner::BC780XLT);
        u.scanner->sim.line.addFault({.kind = s.kind, .match = s.match, .onward = true});
        UploadOptions o = metroOptions(scanner::BC780XLT);
        o.waitForTrunkMode = s.wait;
        // A vanished port and a silent scanner both end the upload, but the caller can tell them
        // apart by the outcome.
        EXPECT_EQ(u.run(o), s.kind == Kind::Vanish ? Outcome::PortLost : Outcome::NoAnswer) << s.match;
        EXPECT_EQ(u.statuses.last(), QString("Uploading Stopped: ") + s.said) << s.match;
        if (s.kind != Kind::NoReply) continue;
        const QStringList& c = u.scanner->commands;
        const auto first =
            std::find_if(c.begin(), c.end(), [&](const QString& sent) { return sent.startsWith(s.match); });
        EXPECT_EQ(c.last(), "SI") << s.match;
        // The span counts the failed command and the closing SI. Its tightest need is the TG case:
        // replies are read after a whole list, so C3 to C10 are eight commands already sent, and
        // SI makes nine.
        EXPECT_LE(c.end() - first, 12)
            << s.match << ": " << QStringList(first, c.end()).join(", ").toStdString();
    }
}

TEST(Upload, StopEndsTheUploadAtOnce) {
    for (const char* stage : {"TA C 051", "ILR"}) {
        Upload u;
        u.start(scanner::BC780XLT);
        // Filled by the prepare hook and pointing at an object local to run(), so it may be used
        // just while the upload is running.
        TrunkedUpload* running = nullptr;
        u.prepare = [&](TrunkedUpload& up) { running = &up; };
        const QString trigger = QString::fromLatin1(stage);
        // The stop comes from inside event processing, as a click on a button would. Testing the
        // last command sent lets the loop choose the moment: once among the channels and once
        // among the IDs.
        u.tables.prompter.onProcessEvents = [&](core::ScriptedPrompter&) {
            if (running && !u.scanner->commands.isEmpty() && u.scanner->commands.last().startsWith(trigger))
                running->requestStop();
        };
        EXPECT_EQ(u.run(metroOptions(scanner::BC780XLT)), Outcome::Cancelled) << stage;
        EXPECT_EQ(u.statuses.last(), "Uploading Canceled");
        EXPECT_FALSE(u.scanner->link.isOpen());
        // IS closes a full upload by switching scan lists on, so its absence shows that the stop
        // did not jump to the final step.
        EXPECT_FALSE(u.scanner->commands.contains("IS AC"));
        // Nothing after the command the stop came at.
        EXPECT_TRUE(u.scanner->commands.last().startsWith(trigger))
            << u.scanner->commands.last().toStdString();
    }
}

TEST(Upload, CancelInTheTrunkWaitOnlySkipsTheWait) {
    Upload u;
    u.start(scanner::BC780XLT);
    u.scanner->sim.scanner.scriptReplies("MD", QList<QByteArray>(40, "MD02")); // never tracks
    // Cancel is requested just while the wait's own text is on screen. Asked for at another time,
    // it would test cancelling the upload instead. After the skipped wait the IDs must go by TG,
    // as in an upload that does not wait.
    u.tables.prompter.onProcessEvents = [](core::ScriptedPrompter& p) {
        if (p.statusVisible && p.line1 == "Waiting for Trunk Mode...") p.setCancelRequested(true);
    };
    UploadOptions o = metroOptions(scanner::BC780XLT);
    o.clearScanListsFirst = false;
    EXPECT_EQ(u.run(o), Outcome::Completed);
    EXPECT_TRUE(u.scanner->commands.contains("TG B A1 012345"));
}

// What no scan list gets is named with why before the upload, and the upload leaves exactly those
// records out: a Channel outside 1 to 10, a Bank past the model's last list, and an empty Channel,
// which is no scan list's tag either.
TEST(Upload, NamesTheRecordsItLeavesOutAndLeavesOutExactlyThose) {
    struct Case {
        int model;
        std::vector<const char*> lines;
    };
    // The same six records give different reports. Banks 6 and 10 are lists F and J on the first
    // model but lie past list E on the second. The record that carries a scan list's tag is used
    // by the first and reported as outside 1 to 10 by the second.
    const Case cases[] = {
        {scanner::BC780XLT,
         {"1 talkgroup has no Channel (a scan-list slot 1 to 10): 6001 No Slot",
          "1 talkgroup has a Channel outside 1 to 10: 4001 Extra"}},
        {scanner::BC895XLT,
         {"2 talkgroups have a Bank that is no scan list of the BC895XLT (A to E, or 1 to 5): 2001 Police, "
          "5001 Mutual",
          "1 talkgroup has no Channel (a scan-list slot 1 to 10): 6001 No Slot",
          "2 talkgroups have a Channel outside 1 to 10: 4001 Extra, ScanList AT Dispatch"}},
    };
    for (const Case& c : cases) {
        Upload u;
        u.tables.talkgroup(
            {{"System", "Metro"}, {"Talkgroup", "6001"}, {"Bank", "C"}, {"CH_Name", "No Slot"}});
        const LeftOut leftOut = leftOutRecords(u.tables.talkgroups, "Metro", scanner::modelTraits(c.model));
        // Counts every record of the system, including the ones left out: the five from the
        // fixture and the one added above.
        EXPECT_EQ(leftOut.records, 6) << c.model;
        EXPECT_EQ(leftOut.lines, QStringList(c.lines.begin(), c.lines.end())) << c.model;
        ASSERT_EQ(u.run(c.model, metroOptions(c.model)), Outcome::Completed);
        // The record without a Channel names no list: list C keeps the tag the clearing gave it.
        EXPECT_FALSE(u.scanner->commands.join('\n').contains("No Slot")) << c.model;
    }
    const LeftOut some{.records = 35, .leftOut = 2, .lines = {}};
    EXPECT_EQ(verifiedText(some), "33 of 35 records written and verified; 2 left out, listed above");
    EXPECT_EQ(verifiedText({.records = 4, .leftOut = 0, .lines = {}}), "4 of 4 records written and verified");
}

TEST(TrunkBank, ScanListsIdsAndBanks) {
    struct ListCase {
        const char* bank;
        char last;
        char list; // 0: takes no part
    };
    // Letters and numbers name the same lists, and both 0 and 10 mean the tenth. The second field
    // sets the limit: 6 is list F when the lists go to J and no list when they end at E.
    for (const auto& c : {ListCase{"A", 'J', 'A'},
                          {"10", 'J', 'J'},
                          {"0", 'J', 'J'},
                          {"1", 'J', 'A'},
                          {"6", 'E', 0},
                          {"6", 'J', 'F'},
                          {"b", 'J', 'B'},
                          {"K", 'J', 0},
                          {"", 'J', 0},
                          {"*", 'J', 0}}) {
        const QChar got = scanListLetter(QString::fromLatin1(c.bank), c.last);
        EXPECT_EQ(got.isNull() ? 0 : got.toLatin1(), c.list) << c.bank << " " << c.last;
    }
    // Stored IDs have eleven characters, and the expected results are the last six of them, or the
    // last eight when the flag is set. The dash of a fleet ID counts as a character, so 100-05
    // fills the six.
    EXPECT_EQ(scannerId("00000012345", false), "012345");
    EXPECT_EQ(scannerId("00000100-05", false), "100-05");
    EXPECT_EQ(scannerId("00000010123", true), "00010123");

    const auto& bc780 = scanner::modelTraits(scanner::BC780XLT);
    const auto& pro = scanner::modelTraits(scanner::Pro2052);
    EXPECT_EQ(bankEntries(bc780).last(), "J/10");
    EXPECT_EQ(bankEntries(pro).last(), "T/20");
    const auto j = bankFromText("J/10", bc780);
    ASSERT_TRUE(j);
    // The tenth bank has the digit 0, because a single key has to name it. Its first channel is
    // (10 - 1) * 50 + 1 = 451.
    EXPECT_EQ(j->digit, QLatin1Char('0'));
    EXPECT_EQ(j->firstChannel(bc780), 451);
    EXPECT_FALSE(bankFromText("K/11", bc780));
    // The letter and the number have to agree: B is bank 2, so B/3 is refused rather than read by
    // one of its halves. A letter alone is enough, in either case.
    EXPECT_FALSE(bankFromText("B/3", bc780));
    EXPECT_EQ(bankFromText("t", pro)->number, 20);
}

TEST(TrunkBank, SystemExpressionTakesTheWholeNameAndAnyQuote) {
    Tables t;
    for (const char* name : {"Metro", "Metro West", "METRO", "O\"Hare", "O'Hare \"X\""})
        t.talkgroup({{"System", name}, {"Talkgroup", "1"}});
    auto count = [&](const char* name) {
        EXPECT_TRUE(t.talkgroups.Query(systemExpression(name))) << name;
        return t.talkgroups.QueryRecCount();
    };
    EXPECT_EQ(count("Metro"), 2); // "Metro" and "METRO": one system to the systems table
    EXPECT_EQ(count("Metro West"), 1);
    // Filter expressions put the name between quotes, so a name that contains one could end the
    // text early. The last name holds both kinds of quote, which rules out simply switching to the
    // other kind.
    EXPECT_EQ(count("O\"Hare"), 1);
    EXPECT_EQ(count("O'Hare \"X\""), 1);
}

} // namespace
} // namespace qv::trunked

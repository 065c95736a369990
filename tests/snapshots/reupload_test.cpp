// A re-upload writes only what changed: a channel whose snapshot holds every field the upload
// writes as its row has it is passed over and not read back; a channel the snapshot could not read,
// or one the scanner changed behind the file's back, is written; --write-all writes everything.
#include "scanner/qstring_printer.h"
#include "support/temp_dir.h"

#include "channels/bank_file.h"
#include "core/scripted_prompter.h"
#include "core/settings_store.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"
#include "snapshots/channel_snapshot.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

namespace qv::snapshots {
namespace {

// Runs a table of uploads in order against one simulated scanner and one bank file, so each case
// starts from the memory and rows the one before it left. A hook records the commands the scanner
// receives, and the test reads from that record which channels were programmed and which were read
// back. Cases can't be reordered freely: "nothing changed" holds only because the first upload has
// filled the scanner.
TEST(Reupload, WritesOnlyTheChannelsThatChangedAndReadsBackOnlyThem) {
    test::TempDir dir;
    core::SettingsStore settings{QString::fromStdString(dir.file("settings.ini"))};
    core::ScriptedPrompter prompter;
    sim::InProcessScanner sim{scanner::BC780XLT};
    scanner::ScannerLink link{sim.transport, prompter, nullptr, &sim.clock};
    link.setModel(scanner::BC780XLT);
    link.setSpeed(sim.line.bitsPerSecond());
    link.OpenScannerPort();
    QStringList commands;
    sim.line.onCommand = [&](const QByteArray& command, const QByteArray&) { commands << command; };

    channels::BankFile file{settings, prompter};
    ASSERT_TRUE(file.newFile(QString::fromStdString(dir.file("NEW.DBF"))));
    auto& t = file.table();
    // The rows differ in tone, delay and beep alert as well as in frequency and tag, so a channel
    // counts as unchanged only if those fields also survive the trip to the scanner and back.
    // Channel 3, for one, gets 851.0375 MHz and tone -100.0.
    for (int n = 1; n <= 6; ++n) {
        t.Append();
        t.setInteger("Channel", n);
        t.setString("Mode", "NFM");
        t.setFloat("Frequency", 851.0 + 0.0125 * n);
        t.setString("Tone", n % 2 ? "-100.0" : "23.0");
        t.setString("AlphaTag", ("TAG " + std::to_string(n)).c_str());
        t.setBool("Delay", n == 2);
        t.setInteger("DelayAmt", 2);
        t.setBool("BeepAlert", n == 4);
        t.setString("StepSize", ".0125");
        t.Post();
    }
    // Edits the first row with this channel number and stops there. A number with no row changes
    // nothing and raises no failure.
    auto setRow = [&](int channel, const std::function<void()>& change) {
        for (t.First(); !t.Eof(); t.Next())
            if (t.getInteger("Channel") == channel) {
                t.Edit();
                change();
                t.Post();
                return;
            }
    };
    const QString data = QString::fromStdString(dir.file("data"));
    // Takes the guard by value, so filling in the folder leaves the case table alone. The record
    // is cleared first, which limits it to the commands of this one upload.
    auto upload = [&](GuardOptions guard) {
        guard.dataFolder = data;
        commands.clear();
        // Centred tags: the snapshot holds them with their blanks, and they still compare equal.
        return runGuardedChannelUpload(link, t, prompter, settings, {.start = 1, .stop = 6, .alignment = 1},
                                       guard, {}, {});
    };
    auto sent = [&](const char* prefix) {
        QStringList out;
        // The first five characters are the command and its channel, as in PM003. Removing
        // duplicates keeps the first of each, so the order of writing is still checked.
        for (const QString& c : commands)
            if (c.startsWith(prefix)) out << c.left(5);
        out.removeDuplicates();
        return out.join(' ');
    };

    const struct {
        const char* name;
        std::function<void()> before;
        GuardOptions guard;
        const char* written;  // the channels programmed ("PM..."), in order
        const char* readBack; // channel reads after the snapshot's
        int unchanged;
    } cases[] = {
        {"first upload",
         [] {},
         {},
         "PM001 PM002 PM003 PM004 PM005 PM006",
         "MA001 MA002 MA003 MA004 MA005 MA006",
         0},
        {"again, nothing changed", [] {}, {}, "", "", 6},
        {"two rows changed",
         [&] {
             setRow(3, [&] { t.setFloat("Frequency", 852.5); });
             setRow(5, [&] { t.setString("AlphaTag", "RENAMED"); });
         },
         {},
         "PM003 PM005",
         "MA003 MA005",
         4},
        {"the scanner changed behind the file's back",
         [&] { sim.scanner.state().channels[2].lockout = true; },
         {},
         "PM002",
         "MA002",
         5},
        {"a channel the snapshot could not read",
         [&] { sim.line.addFault({.kind = sim::Fault::Kind::NoReply, .match = "MA006", .count = 2}); },
         {.incomplete = IncompleteSnapshot::Allow},
         "PM006",
         "MA006",
         5},
        {"write all",
         [] {},
         {.writeAll = true},
         "PM001 PM002 PM003 PM004 PM005 PM006",
         "MA001 MA002 MA003 MA004 MA005 MA006",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs ahead of the upload, so its changes to rows, scanner memory or faults are there
        // when the snapshot is taken. The NoReply fault has count 2 to use up both tries of the
        // snapshot's read of channel 6; the read-back then gets its answer.
        c.before();
        const GuardedChannelUpload g = upload(c.guard);
        ASSERT_FALSE(g.stoppedBeforeUpload) << g.error.toStdString();
        // Keeps a fault that was not used up from reaching the next case.
        sim.line.clearFaults();
        EXPECT_EQ(sent("PM"), c.written);
        // The snapshot read every channel once; what follows the first channel write is the read-back.
        const qsizetype firstWrite = commands.indexOf(QRegularExpression("PM.*"));
        // Matching a list entry by expression needs the whole string to fit, hence the ".*" after
        // PM. With no write there is no match, the index is -1 and the list stays empty, so the
        // snapshot's own reads aren't taken for a read-back.
        QStringList after = firstWrite < 0 ? QStringList() : commands.mid(firstWrite);
        after =
            after.filter(QRegularExpression("^MA")).replaceInStrings(QRegularExpression("^(MA...).*"), "\\1");
        after.removeDuplicates();
        EXPECT_EQ(after.join(' '), c.readBack);
        EXPECT_EQ(g.upload.unchanged, c.unchanged);
        // Six rows in all, so 4 unchanged must read "2 channels written, 4 unchanged" and 5
        // unchanged "1 channel written, 5 unchanged", without the plural s.
        EXPECT_EQ(g.upload.summary().section(';', 0, 0), QString("%1 channel%2 written, %3 unchanged")
                                                             .arg(6 - c.unchanged)
                                                             .arg(6 - c.unchanged == 1 ? "" : "s")
                                                             .arg(c.unchanged));
        // The streamed text is evaluated only when the check fails, and then the list has a first
        // entry.
        EXPECT_TRUE(g.differences.empty()) << differenceLine(g.differences.front()).toStdString();
        EXPECT_TRUE(g.unreadable.isEmpty()) << g.unreadable.join(", ").toStdString();
    }
    // 852.5 MHz from the changed row, in steps of 100 Hz.
    EXPECT_EQ(sim.scanner.state().channels[3].frequency, 8525000);
    // The lock-out set directly in the scanner was undone by the upload, because the row does not
    // have it.
    EXPECT_FALSE(sim.scanner.state().channels[2].lockout);
    // Seven letters centred in 16 places: (16 - 7) / 2 leaves 4 blanks in front.
    EXPECT_EQ(sim.scanner.state().channels[5].tag, "    RENAMED");
}

} // namespace
} // namespace qv::snapshots

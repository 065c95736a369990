// Program start on the reference tables: first creation, reopening, a lost tag, failures, and the
// upgrades of older systems and classes files, including a crash at every step of them.
#include "support/tables.h"
#include "support/temp_dir.h"

#include "core/scripted_prompter.h"
#include "engine/file_io.h"
#include "reftables/reference_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using namespace qv;
using namespace qv::test;
using reftables::ReferenceTable;

namespace {

// Logs the caption and icon of messages as well, which the scripted prompter leaves out.
class CaptionPrompter : public core::ScriptedPrompter {
  public:
    QStringList boxes; // "CAPTION|TEXT"
    // Notes the box and then passes the call on, so the base class's log keeps filling and both
    // can be checked.
    void message(const QString& text, Icon icon, const QString& caption, const QString& detail) override {
        boxes << caption + "|" + text + (icon == Icon::Warning ? " (warning)" : "");
        ScriptedPrompter::message(text, icon, caption, detail);
    }
};

// Writes a field as name, type, width and, if not zero, decimals: a numeric field of width 19 with
// 5 decimals gives "BASE N19.5, ". The last field keeps its comma too, which is why the expected
// texts end in ", ".
std::string layoutText(const engine::Table& t) {
    std::string out;
    for (const auto& f : t.fields())
        out += f.name + " " + f.type + std::to_string(f.width) +
               (f.decimals ? "." + std::to_string(f.decimals) : "") + ", ";
    return out;
}

// Uniqueness is part of the text, so a tag remade with the right expression but without its unique
// flag is caught as well.
std::string defaultTag(const engine::Table& t) {
    for (const auto& tag : t.tags())
        if (tag.name == "DEFAULT") return tag.expression + (tag.unique ? " unique" : "");
    return "none";
}

// Walks in the table's current index order, so comparing the result checks the sorting along with
// the values. It leaves the table at its end; position it again before reading a record.
std::vector<std::string> column(engine::Table& t, const char* field) {
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
        out.push_back(t.getString(field));
    return out;
}

std::vector<std::string> filesIn(const TempDir& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        out.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to compare with a fixed
    // list.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(Opening, FirstStartCreatesTheFourTablesWithTheirLayoutsAndTags) {
    TempDir dir;
    CaptionPrompter prompter;
    reftables::ReferenceTables tables(prompter);
    auto opened = tables.openAll(dir.path().string());
    ASSERT_EQ(opened.size(), 4u);
    for (const auto& o : opened)
        EXPECT_TRUE(o.open) << o.fileName;
    EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("\n").toStdString();

    struct Expected {
        ReferenceTable* table;
        const char* fields;
        const char* tag;
    };
    const Expected expected[] = {
        {&tables.systems,
         "SYSTEM C20, BRAND C15, TYPE C15, NOTES C255, DATAFILE C255, TTTYPE N2, BLOCK0 N2, BLOCK1 N2, "
         "BLOCK2 N2, "
         "BLOCK3 N2, BLOCK4 N2, BLOCK5 N2, BLOCK6 N2, BLOCK7 N2, BASE N19.5, OFFSET N19.5, ENABLEDSLS C50, ",
         "UPPER(System) unique"},
        {&tables.frequencies,
         "SYSTEM C20, CHANNEL N5, FREQUENCY N9.4, CALLSIGN C10, CONTROL L1, NOTES C80, LOCATION C20, ",
         "UPPER(System)+STR(Channel,5,0)+STR(Frequency,9,5)"},
        {&tables.users, "USER C20, ", "UPPER(User) unique"},
        {&tables.classes, "CLASS C20, COLOR N2, PRIORITY N2, ", "UPPER(Class) unique"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.table->layout().fileName);
        EXPECT_EQ(layoutText(e.table->table()), e.fields);
        EXPECT_EQ(defaultTag(e.table->table()), e.tag);
        // The tag must be the one in use, not merely present, or the table would be walked in
        // record order.
        EXPECT_EQ(e.table->table().IndexOrder(), e.table->table().TagArea("Default"));
        EXPECT_FALSE(e.table->table().exclusive()) << "shared, so other programs can read it";
    }
    // The complete folder: four tables with their indexes, and no working file left over from
    // creating them.
    EXPECT_EQ(filesIn(dir),
              (std::vector<std::string>{"QVCLSSES.CDX", "QVCLSSES.DBF", "QVFREQS.CDX", "QVFREQS.DBF",
                                        "QVSYSTMS.CDX", "QVSYSTMS.DBF", "QVUSERS.CDX", "QVUSERS.DBF"}));
}

TEST(Opening, ExistingTablesKeepTheirRecordsAndALostTagIsMadeAgain) {
    TempDir dir;
    core::ScriptedPrompter prompter;
    {
        // The inner block closes these tables, so the index file can be removed and the data file
        // opened afresh below.
        reftables::ReferenceTables tables(prompter);
        tables.openAll(dir.path().string());
        appendRows(tables.users.table(), {{{"User", "Zeta"}}, {{"User", "alpha"}}});
    }
    engine::removeFile(dir.file("QVUSERS.CDX"));
    reftables::UsersTable users(prompter);
    auto steps = users.openAtStart(dir.path().string());
    ASSERT_TRUE(users.isOpen());
    // The remade tag sorts by UPPER(User): ALPHA comes before ZETA though it was added second.
    // Plain byte order would put "Zeta" first, since capitals precede small letters.
    EXPECT_EQ(column(users.table(), "User"), (std::vector<std::string>{"alpha", "Zeta"}));
    EXPECT_EQ(defaultTag(users.table()), "UPPER(User) unique");
    EXPECT_TRUE(prompter.log.isEmpty());
    // Made again, the tag leaves the table shared, as a later pack would.
    EXPECT_FALSE(users.table().exclusive());
}

TEST(Opening, FailuresAreReportedAndLeaveTheTablesClosed) {
    TempDir dir;
    {
        // No directory to create the files in: the new file cannot be written.
        CaptionPrompter prompter;
        reftables::ReferenceTables tables(prompter);
        for (const auto& o : tables.openAll(dir.file("missing")))
            EXPECT_FALSE(o.open) << o.fileName;
        // One box for each table that could not be created, so a failure does not stop the others
        // from being tried. The second box has an empty caption, and the check pins that
        // difference.
        EXPECT_EQ(prompter.boxes,
                  (QStringList{"Error|File New failed (warning)", "|File New failed (warning)",
                               "Error|File New failed (warning)", "Error|File New failed (warning)"}));
    }
    {
        // A file that is no table: the engine's message, and the table stays closed.
        writeBytes(dir.file("QVUSERS.DBF"), {'n', 'o', 't', ' ', 'a', ' ', 't', 'a', 'b', 'l', 'e'});
        CaptionPrompter prompter;
        // Opens this one table alone, so the single box expected below can come from nothing else.
        reftables::UsersTable users(prompter);
        users.openAtStart(dir.path().string());
        EXPECT_FALSE(users.isOpen());
        ASSERT_EQ(prompter.boxes.size(), 1);
        EXPECT_TRUE(prompter.boxes[0].contains("QVUSERS.DBF")) << prompter.boxes[0].toStdString();
    }
}

// ------------------------------------------------------------------ upgrades

namespace {

// The same five fields, with the same widths, that begin the present 17-field layout, so their
// values can be carried over without cutting.
const std::vector<FieldSpec> kOldSystemsFields = {{"System", 'C', 20, 0},
                                                  {"Brand", 'C', 15, 0},
                                                  {"Type", 'C', 15, 0},
                                                  {"Notes", 'C', 255, 0},
                                                  {"DataFile", 'C', 255, 0}};

// An older 5-field systems file of three systems; the third is marked deleted.
void makeOldSystems(const std::string& path) {
    createTable(path, kOldSystemsFields);
    engine::Table t;
    t.setPath(path);
    t.open();
    appendRows(t,
               {{{"System", "Metro"}, {"Brand", "Motorola"}, {"Type", "Type II"}, {"Notes", "size code 4"}},
                {{"System", "Caf\xE9 County"}, {"Brand", "GE/Ericsson"}, {"DataFile", "cafe.txt"}},
                {{"System", "Gone"}}});
    // Goes to the third record by number and marks it deleted; the record stays in the file. An
    // upgrade that ignored the mark would bring "Gone" back.
    t.GoTo(3);
    t.Delete();
}

void makeOldClasses(const std::string& path) {
    createTable(path, {{"Class", 'C', 20, 0}});
    engine::Table t;
    t.setPath(path);
    // Has to come before open(), because it decides how the file is opened; the tag is then built
    // while no one else can use the table.
    t.setExclusive(true);
    t.open();
    ASSERT_GT(t.IndexTag("Default", "UPPER(Class)", true, false), 0);
    // Added out of alphabetical order, so the sorted list expected later does not match the record
    // order by chance.
    appendRows(t, {{{"Class", "Police"}}, {{"Class", "Fire"}}, {{"Class", "Public Works"}}});
}

// What an upgrade must keep, in sorted order. "Gone" is absent because its record is marked
// deleted.
const std::vector<std::string> kSystemNames = {"Caf\xE9 County", "Metro"};
const std::vector<std::string> kClassNames = {"Fire", "Police", "Public Works"};

} // namespace

TEST(Upgrade, FiveFieldSystemsFileMovesToTheBackupAndItsRecordsComeIntoTheNewLayout) {
    TempDir dir;
    makeOldSystems(dir.file("QVSYSTMS.DBF"));
    // Read before the upgrade, so the backup can be compared byte for byte with the old file,
    // deleted record included.
    const auto original = readBytes(dir.file("QVSYSTMS.DBF"));
    core::ScriptedPrompter prompter;
    reftables::SystemsTable systems(prompter);
    systems.openAtStart(dir.path().string());
    ASSERT_TRUE(systems.isOpen());
    EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("\n").toStdString();
    engine::Table& t = systems.table();
    EXPECT_EQ(t.fields().size(), 17u);
    EXPECT_EQ(defaultTag(t), "UPPER(System) unique");
    EXPECT_EQ(column(t, "System"), kSystemNames);
    // The search ignores case and moves the table to the record it finds; the getString calls that
    // follow read that record.
    ASSERT_TRUE(systems.findSystem("metro"));
    EXPECT_EQ(t.getString("Brand"), "Motorola");
    EXPECT_EQ(t.getString("Type"), "Type II");
    EXPECT_EQ(t.getString("Notes"), "size code 4");
    // Fields that the old file did not have come out empty rather than as 0, so a value not yet
    // set can be told from a zero.
    for (const char* f : {"TTType", "Block0", "Block7", "Base", "OffSet", "EnabledSLs"})
        EXPECT_EQ(t.getString(f), "") << f;
    // The capital É, byte C9, must find the stored é, byte E9, so ignoring case has to work beyond
    // plain ASCII letters.
    ASSERT_TRUE(systems.findSystem("CAF\xC9 COUNTY"));
    EXPECT_EQ(t.getString("DataFile"), "cafe.txt");
    EXPECT_EQ(readBytes(dir.file("QVSYSBAK.DBF")), original);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"QVSYSBAK.DBF", "QVSYSTMS.CDX", "QVSYSTMS.DBF"}));
}

TEST(Upgrade, AnOlderBackupIsNeverOverwrittenAndTheOldFileStaysAsItIs) {
    TempDir dir;
    makeOldSystems(dir.file("QVSYSTMS.DBF"));
    createTable(dir.file("QVSYSBAK.DBF"), kOldSystemsFields); // an earlier backup, empty
    const auto original = readBytes(dir.file("QVSYSTMS.DBF"));
    const auto backup = readBytes(dir.file("QVSYSBAK.DBF"));
    core::ScriptedPrompter prompter;
    reftables::SystemsTable systems(prompter);
    systems.openAtStart(dir.path().string());
    // The upgrade refuses to go on: the table stays closed, one message names the file in the way,
    // and both files keep their bytes. The folder has no new index or working file either.
    EXPECT_FALSE(systems.isOpen());
    ASSERT_EQ(prompter.log.size(), 1);
    EXPECT_TRUE(prompter.log[0].contains("QVSYSBAK.DBF already exists")) << prompter.log[0].toStdString();
    EXPECT_EQ(readBytes(dir.file("QVSYSTMS.DBF")), original);
    EXPECT_EQ(readBytes(dir.file("QVSYSBAK.DBF")), backup);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"QVSYSBAK.DBF", "QVSYSTMS.DBF"}));
}

TEST(Upgrade, OneFieldClassesFileKeepsEveryNameAndTheCopyDoesNotRemain) {
    TempDir dir;
    makeOldClasses(dir.file("QVCLSSES.DBF"));
    core::ScriptedPrompter prompter;
    reftables::ClassesTable classes(prompter);
    classes.openAtStart(dir.path().string());
    ASSERT_TRUE(classes.isOpen());
    EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("\n").toStdString();
    engine::Table& t = classes.table();
    EXPECT_EQ(layoutText(t), "CLASS C20, COLOR N2, PRIORITY N2, ");
    EXPECT_EQ(column(t, "Class"), kClassNames);
    for (t.First(); !t.Eof(); t.Next()) {
        EXPECT_EQ(t.getString("Color"), "");
        EXPECT_EQ(t.getString("Priority"), "");
    }
    // Unlike the systems upgrade, this one leaves no backup behind, just the new table and its
    // index.
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"QVCLSSES.CDX", "QVCLSSES.DBF"}));
}

// ------------------------------------------------------------------ crash safety

namespace {

// Runs program start in a child process that dies at the n-th step of the upgrade, as a crash
// would: no destructor, no cleanup. True when the child got that far.
template <typename TableType> bool diesAtStep(const std::string& directory, int n) {
    pid_t pid = ::fork();
    // The child has to leave through _exit on both paths. Otherwise it would return into the test
    // runner and carry on with the parent's tests.
    if (pid == 0) {
        core::ScriptedPrompter prompter;
        TableType table(prompter);
        int seen = 0;
        table.upgradeStepHook = [&](std::string_view) {
            // Status 42 marks a death at the chosen step; a child that finishes the start ends
            // with 0 or 1 instead. With n = 3 the hook lets two steps pass and stops the process
            // at the third.
            if (++seen == n) _exit(42);
        };
        table.openAtStart(directory);
        _exit(table.isOpen() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // False means the upgrade had fewer than n steps, which the loops below take as their end.
    return WIFEXITED(status) && WEXITSTATUS(status) == 42;
}

// The table file as it is on disk: its field count and the names in it.
std::pair<size_t, std::vector<std::string>> onDisk(const std::string& path, const char* field) {
    engine::Table t;
    t.setPath(path);
    // Read-only, so looking at what the crash left does not alter it before the next start has to
    // deal with it.
    t.setReadOnly(true);
    t.open();
    std::vector<std::string> names;
    // Drops the index so that the walk follows the records themselves; a crash may have left the
    // index missing or incomplete. The names are sorted afterwards to make up for the lost order.
    t.IndexClose();
    for (t.First(); !t.Eof(); t.Next())
        names.push_back(t.getString(field));
    std::sort(names.begin(), names.end());
    return {t.fields().size(), names};
}

} // namespace

TEST(UpgradeCrash, SystemsDataIsWholeAfterACrashAtAnyStepAndTheNextStartFinishes) {
    int steps = 0;
    // Has no upper bound because the number of steps is not known here. If the upgrade has four
    // steps, rounds 1 to 4 crash and round 5 runs through and breaks out.
    for (int n = 1;; ++n) {
        SCOPED_TRACE("crash at step " + std::to_string(n));
        // A new folder per round, so what one crash leaves behind cannot affect the next.
        TempDir dir;
        makeOldSystems(dir.file("QVSYSTMS.DBF"));
        const auto original = readBytes(dir.file("QVSYSTMS.DBF"));
        if (!diesAtStep<reftables::SystemsTable>(dir.path().string(), n)) break;
        ++steps;
        // Under the real name: the old file untouched, or the new one with every record.
        auto [fields, names] = onDisk(dir.file("QVSYSTMS.DBF"), "System");
        // The field count tells which file holds the real name: 5 is the old layout and must be
        // untouched, anything else must already hold both names. A half-filled new table fails
        // here.
        if (fields == 5)
            EXPECT_EQ(readBytes(dir.file("QVSYSTMS.DBF")), original);
        else
            EXPECT_EQ(names, kSystemNames);

        core::ScriptedPrompter prompter;
        reftables::SystemsTable systems(prompter);
        // A second start in this process, on whatever the crash left. It must finish without a
        // message, even if the backup had already been made when the child died.
        systems.openAtStart(dir.path().string());
        ASSERT_TRUE(systems.isOpen());
        EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("\n").toStdString();
        EXPECT_EQ(systems.table().fields().size(), 17u);
        EXPECT_EQ(column(systems.table(), "System"), kSystemNames);
        EXPECT_EQ(readBytes(dir.file("QVSYSBAK.DBF")), original);
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"QVSYSBAK.DBF", "QVSYSTMS.CDX", "QVSYSTMS.DBF"}));
    }
    // Guards the loop itself: if the hook were no longer called, round 1 would break out at once
    // and the test would pass without checking a crash.
    EXPECT_GE(steps, 4);
}

TEST(UpgradeCrash, ClassNamesAreWholeAfterACrashAtAnyStepAndTheNextStartFinishes) {
    int steps = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("crash at step " + std::to_string(n));
        TempDir dir;
        makeOldClasses(dir.file("QVCLSSES.DBF"));
        const auto original = readBytes(dir.file("QVCLSSES.DBF"));
        if (!diesAtStep<reftables::ClassesTable>(dir.path().string(), n)) break;
        ++steps;
        auto [fields, names] = onDisk(dir.file("QVCLSSES.DBF"), "Class");
        // The same choice as for systems, with one field marking the old layout. The names sit in
        // the real file at every step, either untouched or complete in the new layout.
        if (fields == 1)
            EXPECT_EQ(readBytes(dir.file("QVCLSSES.DBF")), original);
        else
            EXPECT_EQ(names, kClassNames);

        core::ScriptedPrompter prompter;
        reftables::ClassesTable classes(prompter);
        classes.openAtStart(dir.path().string());
        ASSERT_TRUE(classes.isOpen());
        EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("\n").toStdString();
        EXPECT_EQ(classes.table().fields().size(), 3u);
        EXPECT_EQ(column(classes.table(), "Class"), kClassNames);
        // The restart also has to clear away what the crashed run left; the finished folder holds
        // the table and its index, nothing more.
        EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"QVCLSSES.CDX", "QVCLSSES.DBF"}));
    }
    EXPECT_GE(steps, 4);
}

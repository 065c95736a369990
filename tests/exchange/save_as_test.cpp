/*
 * Covers saving under another name in two parts. Routing turns the chosen path and file type into
 * a kind of export and a final path, and recognizes the open database itself. Copying writes the
 * whole table to the new file, builds its index, makes the copy the open database and records it
 * as the startup file.
 */
#include "exchange_fixture.h"

#include "exchange/save_as.h"

namespace qv::test {
namespace {

using exchange::SaveKind;

TEST(SaveAsRouting, TheExtensionDecidesAndAMissingOneComesFromTheFilter) {
    const QString open = "/data/QVFILE1.DBF";
    struct Case {
        const char* chosen;
        // The filter counts only when the chosen name has no extension. An added extension is in
        // capitals, while a typed one keeps its case. For type 3 the name gets GRP first unless it
        // already ends in it: club becomes clubGRP.TXT.
        int filter;
        SaveKind kind;
        const char* path;
    } cases[] = {
        {"/data/club", 2, SaveKind::Html, "/data/club.HTM"},
        {"/data/club", 5, SaveKind::None, "/data/club"},
        {"/data/club", 1, SaveKind::Database, "/data/club.DBF"},
        {"/data/club", 3, SaveKind::GrpTxt, "/data/clubGRP.TXT"},
        {"/data/MYSYSGRP", 3, SaveKind::GrpTxt, "/data/MYSYSGRP.TXT"},
        {"/data/club", 4, SaveKind::Csv, "/data/club.CSV"},
        {"/data/club.csv", 2, SaveKind::Csv, "/data/club.csv"}, // the extension, not the filter
        {"/data/notes.txt", 1, SaveKind::GrpTxt, "/data/notes.txt"},
        {"/data/club.html", 2, SaveKind::None, "/data/club.html"}, // four letters: nothing
        {"/data/copy.dbf", 1, SaveKind::Database, "/data/copy.dbf"},
    };
    for (const auto& c : cases) {
        const auto r = exchange::routeSaveAs(c.chosen, c.filter, open);
        EXPECT_EQ(r.kind, c.kind) << c.chosen << " " << c.filter;
        EXPECT_EQ(r.path, c.path);
        EXPECT_FALSE(r.itself);
    }
    // The comparison ignores case and is made after the extension is added, so QVFILE1 with type 1
    // is also the open file.
    for (const char* itself : {"/data/qvfile1.dbf", "/data/QVFILE1.DBF", "/data/QVFILE1"}) {
        const auto r = exchange::routeSaveAs(itself, 1, open);
        EXPECT_TRUE(r.itself) << itself;
        EXPECT_EQ(r.kind, SaveKind::None);
    }
    EXPECT_TRUE(exchange::routeSaveAs("/data/qvfile1.dbf", 2, open).itself); // every file type
}

struct DatabaseCopy : ExchangeFixture {};

TEST_F(DatabaseCopy, TheCopyBecomesTheOpenDatabaseAndTheStartupFile) {
    add({{{"System", "B"}, {"Talkgroup", "2"}}, {{"System", "A"}, {"Talkgroup", "1"}}});
    bool finished = false;
    db.onFinished = [&finished] { finished = true; };
    // Narrows the view to one record of two, so a copy made from the view would come out short.
    ASSERT_TRUE(t.Query("SYSTEM=\"A\""));
    const QString target = out("COPY.DBF");
    ASSERT_TRUE(exchange::CopyDatabaseAs(db, target, settings, prompter));
    EXPECT_EQ(t.fileName(), "COPY.DBF");
    EXPECT_TRUE(t.isOpen());
    EXPECT_EQ(t.RecCount(), 2); // the whole table, not only the view
    EXPECT_GT(t.TagArea("Default"), 0);
    EXPECT_EQ(t.IndexOrder(), t.TagArea("Default"));
    // B was added first, so A before B proves that the new index is in use, and seeing both shows
    // that the query is gone.
    EXPECT_EQ(walk("System"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(settings.ReadString("Startup File", "Table Name", ""), "COPY.DBF");
    // The directory is stored with its trailing separator; joined to the name it must give the
    // target path.
    EXPECT_EQ(settings.ReadString("Startup File", "Directory", "") + "COPY.DBF", target);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(prompter.log.contains("status: Copying file..."));
    EXPECT_TRUE(prompter.log.contains("status: Building Index..."));
    EXPECT_FALSE(prompter.statusVisible);

    // Opening the program again opens the copy.
    core::TalkgroupDatabase again(settings, prompter);
    again.openStartupFile();
    EXPECT_EQ(again.table().fileName(), "COPY.DBF");
}

TEST_F(DatabaseCopy, AFailedCopyKeepsTheOpenDatabase) {
    add({{{"System", "A"}, {"Talkgroup", "1"}}});
    // The folder named missing does not exist, so the copy cannot be created. The open table and
    // the status display must be as they were before.
    EXPECT_FALSE(exchange::CopyDatabaseAs(db, out("missing/COPY.DBF"), settings, prompter));
    EXPECT_EQ(t.fileName(), "QVFILE1.DBF");
    EXPECT_TRUE(t.isOpen());
    EXPECT_FALSE(prompter.statusVisible);
}

} // namespace
} // namespace qv::test

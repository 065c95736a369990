// Files the main window must not change: one cut short (its header promises more records than it
// holds) and one the program may not write. Both open read-only and say so; the damaged one is
// repaired only when the user asks, after a copy of it is kept.
#include "talkgroup_window_fixture.h"

#include "ui/main/record_panel.h"
#include "ui/widgets/db_navigator.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <sys/mount.h>
#include <unistd.h>

using namespace qv;
using engine::Table;

namespace {

// Shared helpers for the tests below: one damages a file before the window opens it, the other
// checks the whole set of controls that a read-only file must switch off.
struct FileAccess : test::TalkgroupWindow {
    // Reads a 16-bit number stored low byte first: the bytes 0x41 0x01 give 65 + 256 = 321. The
    // caller must make sure that both bytes exist.
    uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
    // Cuts the file after `whole` records and half of the next; the header still promises four.
    void cutAfter(const std::string& file, size_t whole) {
        auto bytes = test::readBytes(file);
        // A DBF file keeps its header length at offset 8 and its record length at offset 10. With
        // 321 and 50, two whole records leave 321 + 100 + 25 = 446 bytes.
        const size_t header = le16(bytes, 8), record = le16(bytes, 10);
        bytes.resize(header + whole * record + record / 2);
        test::writeBytes(file, bytes);
    }
    // Everything that changes the file is off; reading and moving stay on.
    void expectNothingEditable() {
        // Needs a started window with at least one record, since the grid check further down asks
        // for the flags of its first cell.
        for (auto id : {ui::Command::InsertNewRecord, ui::Command::PasteRecord, ui::Command::MassChangeAll,
                        ui::Command::DeleteAll, ui::Command::DeleteSelected, ui::Command::Pack,
                        ui::Command::UndeleteRecord})
            EXPECT_FALSE(form->action(id)->isEnabled()) << form->action(id)->objectName().toStdString();
        EXPECT_TRUE(form->action(ui::Command::Find)->isEnabled());
        EXPECT_FALSE(form->DBNavigator1->button(ui::DBNavigator::Insert)->isEnabled());
        EXPECT_FALSE(form->DBNavigator1->button(ui::DBNavigator::Edit)->isEnabled());
        EXPECT_TRUE(form->DBNavigator1->button(ui::DBNavigator::Next)->isEnabled());
        EXPECT_TRUE(form->Panel1->TalkgroupDBEdit->isReadOnly());
        EXPECT_FALSE(form->Panel1->SystemDBComboBox->isEnabled());
        EXPECT_FALSE(form->DBGrid2->model()->flags(form->DBGrid2->model()->index(0, 0)) & Qt::ItemIsEditable);
        EXPECT_FALSE(form->UseCustomIndex->isEnabled()) << "the custom sort writes an index tag";
        EXPECT_TRUE(form->ReadOnlyPanel->isVisible());
    }
};

TEST_F(FileAccess, CutShortFileOpensReadOnlyAndIsRepairedOnlyAfterACopyIsKept) {
    // The file is cut before start(), because starting the window is what opens it.
    cutAfter(path, 2);
    // These bytes are the reference for two later checks: that viewing the file changed nothing,
    // and that the copy made by the repair is exact.
    const auto damaged = test::readBytes(path);
    prompter.answers = {false}; // not now
    start();
    ASSERT_TRUE(form->Table1().isOpen());
    ASSERT_FALSE(prompter.log.filter("is damaged or cut short").isEmpty())
        << prompter.log.join("\n").toStdString();
    const QString asked = prompter.log.filter("is damaged or cut short").first();
    // The half record at the end does not count, so the message names two records although part of
    // a third is there.
    EXPECT_TRUE(asked.contains("promises 4 records, but the file holds only 2")) << asked.toStdString();
    EXPECT_TRUE(asked.contains("read-only")) << "it says what the program does";
    EXPECT_TRUE(form->windowTitle().endsWith("QVFILE1.DBF (damaged, read-only)"))
        << form->windowTitle().toStdString();
    EXPECT_EQ(form->ReadOnlyPanel->text(), "Damaged: read-only");
    EXPECT_EQ(panel(3), "2 (2)");
    expectNothingEditable();
    // Typing into the panel and moving about leave the file exactly as it was.
    QTest::keyClicks(form->Panel1->TalkgroupDBEdit, "999");
    form->DBNavigator1->button(ui::DBNavigator::Next)->click();
    // The window is closed and destroyed before the file is read again, so anything written on
    // closing would show up in the comparison.
    form->close();
    form.reset();
    EXPECT_EQ(test::readBytes(path), damaged) << "nothing rewrote the header";

    // Opening the file again brings the question back, so it needs a new answer. The repair is
    // then started from the menu, which must still offer it after a No.
    prompter.answers = {false};
    start();
    ASSERT_TRUE(form->action(ui::Command::RepairDamagedFile)->isEnabled());
    form->action(ui::Command::RepairDamagedFile)->trigger();
    const std::string copy = dir.file("QVFILE1-damaged.DBF");
    ASSERT_TRUE(std::filesystem::exists(copy)) << prompter.log.join("\n").toStdString();
    EXPECT_EQ(test::readBytes(copy), damaged) << "the damaged file is kept as it was";
    EXPECT_FALSE(prompter.log.filter("was repaired: it holds 2 records").isEmpty());
    EXPECT_FALSE(form->windowTitle().contains("read-only"));
    EXPECT_FALSE(form->ReadOnlyPanel->isVisible());
    EXPECT_FALSE(form->action(ui::Command::RepairDamagedFile)->isEnabled());
    ASSERT_TRUE(form->action(ui::Command::InsertNewRecord)->isEnabled());
    // Adding a record shows that the repaired file can really be written, beyond the controls
    // being enabled again.
    form->action(ui::Command::InsertNewRecord)->trigger();
    form->Panel1->TalkgroupDBEdit->setFocus();
    QTest::keyClicks(form->Panel1->TalkgroupDBEdit, "500");
    form->DBNavigator1->button(ui::DBNavigator::Post)->click();
    form->close();
    form.reset();
    // Opens the file with a separate table object once the window is gone, so the count comes from
    // disk: two surviving records plus the new one.
    Table t;
    t.setPath(path);
    t.open();
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(t.faults().empty()) << t.faults().front();
    EXPECT_EQ(t.RecCount(), 3);
}

TEST_F(FileAccess, FileCutInsideItsHeaderIsNotOpenedAndSaysWhy) {
    // An intact file is opened first, so the test can see that a failed Open leaves it in place.
    start();
    auto bytes = test::readBytes(path);
    // 100 bytes end inside the header. Unlike a file cut among its records, this one cannot even
    // be shown read-only.
    bytes.resize(100);
    const std::string cut = dir.file("CUT.DBF");
    test::writeBytes(cut, bytes);
    form->chooseOpenFile = [&] { return QString::fromStdString(cut); };
    form->action(ui::Command::Open)->trigger();
    ASSERT_FALSE(prompter.log.filter("CUT.DBF is damaged or cut short").isEmpty())
        << prompter.log.join("\n").toStdString();
    EXPECT_TRUE(form->windowTitle().endsWith("QVFILE1.DBF")) << "the open file stays open";
    EXPECT_EQ(test::readBytes(cut), bytes);
}

// A file on a read-only mount (the one way to deny root), or without write permission otherwise.
TEST_F(FileAccess, ReadOnlyFileOpensReadOnlyAndSaysSo) {
    std::string file = path;
    // Takes the mount away on each way out of the test, including the early return of GTEST_SKIP.
    // An empty path means nothing was mounted, and MNT_DETACH works even if a file on the mount is
    // still open.
    struct Unmount {
        std::string path;
        ~Unmount() {
            if (!path.empty()) ::umount2(path.c_str(), MNT_DETACH);
        }
    } unmount;
    // Root is not held back by permission bits, so clearing them would prove nothing; the file
    // system itself has to refuse writing.
    if (::geteuid() == 0) {
        const std::string mnt = dir.file("ro");
        std::filesystem::create_directory(mnt);
        // The mount starts out writable because the file must first be copied onto it. Only the
        // remount below makes it read-only.
        if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
        unmount.path = mnt;
        file = mnt + "/QVFILE1.DBF";
        std::filesystem::copy_file(path, file);
        if (::mount("tmpfs", mnt.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") != 0)
            GTEST_SKIP() << "cannot make the mount read-only";
        // Points the window at the copy on the mount. This has to happen before start(), which
        // opens the startup file.
        settings->WriteString("Startup File", "Directory", QString::fromStdString(mnt + "/"));
    } else {
        // Replaces the whole permission set, so the owner loses the right to write as well.
        std::filesystem::permissions(path,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    }
    const auto before = test::readBytes(file);
    start();
    ASSERT_TRUE(form->Table1().isOpen()) << prompter.log.join("\n").toStdString();
    EXPECT_TRUE(prompter.log.filter("Index Creation failed").isEmpty()) << "no index is built for it";
    EXPECT_TRUE(form->windowTitle().endsWith("QVFILE1.DBF (read-only)")) << form->windowTitle().toStdString();
    EXPECT_EQ(form->ReadOnlyPanel->text(), "Read-only");
    // The file is complete, so all four records are counted, and for the same reason Repair stays
    // disabled below.
    EXPECT_EQ(panel(3), "4 (4)");
    expectNothingEditable();
    EXPECT_FALSE(form->action(ui::Command::RepairDamagedFile)->isEnabled());
    form->close();
    form.reset();
    EXPECT_EQ(test::readBytes(file), before);
}

} // namespace

// Files from the desktop: File > Open Recent in both windows, a file handed to the program (start
// argument or second start), and a DBF file dropped on a window.
#include "talkgroup_window_fixture.h"

#include "channels/bank_file.h"
#include "scanner/scanner_link.h"
#include "sim/sim_transport.h"
#include "ui/channels/channel_manager_form.h"
#include "ui/main/given_files.h"
#include "ui/main/single_instance.h"
#include "ui/widgets/recent_files_menu.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <unistd.h>

using namespace qv;

namespace {

// Opens files the way a desktop delivers them, with a real main window: from the Open Recent menu,
// through GivenFiles, by drag and drop, and from a second program start. The tests on this fixture
// call startWithDesktop first, which puts a recorder in the Channel Manager's place. Files handed
// over or dropped are opened from the event loop, so settle has to run before the outcome is
// checked. ChannelManagerFiles adds a real Channel Manager window over the main one. The last test
// needs no window and lets two SingleInstance objects talk within one process.
struct DesktopFiles : test::TalkgroupWindow {
    ui::GivenFiles* given = nullptr;
    QStringList channelManagerOpened;

    // The main window has to exist before the file handling is installed on it, and the hook is
    // replaced last so that no real Channel Manager opens.
    void startWithDesktop() {
        start();
        given = ui::installDesktopFiles(*form, *settings, prompter);
        given->openChannelManager = [this](const QString& path) { channelManagerOpened << path; };
    }
    // Creates an empty table with the talkgroup layout and returns its full path. A failure is
    // only recorded by EXPECT, so the path is returned even then.
    QString database(const char* name) {
        const std::string p = dir.file(name);
        EXPECT_EQ(core::createTable(p, core::talkgroupLayout()), 0);
        return QString::fromStdString(p);
    }
    QString bankFile(const char* name) {
        const std::string p = dir.file(name);
        EXPECT_TRUE(channels::createBankFile(QString::fromStdString(p), prompter));
        return QString::fromStdString(p);
    }
    QString openName() { return QString::fromStdString(form->Table1().fileName()); }
    // Lets the queued opens and their retries run.
    static void settle(int ms = 50) {
        // qWait keeps the event loop running for the whole time, and the call after it handles
        // what was posted at the very end.
        QTest::qWait(ms);
        QApplication::processEvents();
    }
    // Entries of an Open Recent menu as shown: text, and "(off)" for a greyed-out one.
    static QStringList entries(ui::RecentFilesMenu* menu) {
        // The tests never show the menu, so it is rebuilt by hand; otherwise a file removed since
        // the last look would still be listed as present.
        menu->rebuild();
        QStringList out;
        // The name test leaves out the menu's other commands, such as RemoveMissingFiles1. The
        // pattern cuts off a part in brackets after two spaces, so the result does not depend on
        // the temporary directory.
        for (QAction* a : menu->actions())
            if (a->objectName().startsWith("RecentFile"))
                out << QString(a->text()).remove(QRegularExpression("  \\(.*\\)")) +
                           (a->isEnabled() ? "" : " (off)");
        return out;
    }
    static void drop(QWidget* target, const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPointF at(target->width() / 2, target->height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        // Qt sends no drop to a widget that refused the drag, so the helper stops here too.
        if (!enter.isAccepted()) return;
        QDropEvent release(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &release);
    }
};

TEST_F(DesktopFiles, OpenRecentListsTheLastDatabasesAndOpensThem) {
    startWithDesktop();
    auto* menu = form->findChild<ui::RecentFilesMenu*>("OpenRecent1");
    ASSERT_TRUE(menu);
    const QList<QAction*> file = form->menuBar()->findChild<QMenu*>("File1")->actions();
    // The submenu is found among the File menu's actions by its own menuAction, and its place must
    // be one after Open.
    EXPECT_EQ(file.indexOf(menu->menuAction()), file.indexOf(form->action(ui::Command::Open)) + 1)
        << "right under Open";

    const QString second = database("SECOND.DBF"), third = database("THIRD.DBF");
    form->openFile(second);
    form->openFile(third);
    // The newest comes first. QVFILE1.DBF is last because the start opened it before the other
    // two.
    EXPECT_EQ(entries(menu), (QStringList{"&1 THIRD.DBF", "&2 SECOND.DBF", "&3 QVFILE1.DBF"}));

    // A file that went is shown greyed out, and can be taken off the list.
    QFile::remove(second);
    // The missing file keeps its place and number; only its text and state change when the menu is
    // rebuilt.
    EXPECT_EQ(entries(menu),
              (QStringList{"&1 THIRD.DBF", "&2 SECOND.DBF - missing (off)", "&3 QVFILE1.DBF"}));
    // The number in the object name counts from 1, as in the menu, so this is QVFILE1.DBF.
    menu->findChild<QAction*>("RecentFile3")->trigger();
    settle();
    EXPECT_EQ(openName(), "QVFILE1.DBF");
    EXPECT_EQ(entries(menu).first(), "&1 QVFILE1.DBF") << "opened from the list: first again";
    // Takes out SECOND.DBF alone, and THIRD.DBF moves up to number 2.
    menu->findChild<QAction*>("RemoveMissingFiles1")->trigger();
    EXPECT_EQ(entries(menu), (QStringList{"&1 QVFILE1.DBF", "&2 THIRD.DBF"}));
    menu->findChild<QAction*>("ClearRecentFiles1")->trigger();
    EXPECT_TRUE(entries(menu).isEmpty());
    // With the list empty a greyed-out entry stands in its place, and there is nothing left to
    // clear.
    EXPECT_FALSE(menu->findChild<QAction*>("NoRecentFiles1")->isEnabled());
    EXPECT_FALSE(menu->findChild<QAction*>("ClearRecentFiles1")->isEnabled());
    EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("|").toStdString();
}

TEST_F(DesktopFiles, AGivenFileOpensWhereItBelongsOrIsExplained) {
    startWithDesktop();
    const QString other = database("OTHER.DBF"), bank = bankFile("CHFILE1.DBF");
    // Plain text under a DBF name: the extension gets it as far as being opened, and its contents
    // have to be refused.
    const QString text = QString::fromStdString(dir.file("NOTES.DBF"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("These are notes, not a table.\n");
    }
    const QString names = QString::fromStdString(dir.file("NAMES.DBF")); // a DBF of another layout
    ASSERT_EQ(core::createTable(names.toStdString(), {{"Name", 'C', 20, 0}}), 0);
    QDir().mkdir(QString::fromStdString(dir.file("FOLDER.DBF")));
    // The cases run in order in one window. The first opens OTHER.DBF, and each later one must
    // leave that file open, whatever it is given.
    struct Case {
        QString path;
        QString opened;      // the main window's file afterwards
        QString said;        // what the user was told ("" nothing)
        bool channelManager; // handed to the Channel Manager
    } cases[] = {
        {other, "OTHER.DBF", "", false},
        {bank, "OTHER.DBF", "", true},
        {QString::fromStdString(dir.file("GONE.DBF")), "OTHER.DBF", "there is no such file", false},
        {names, "OTHER.DBF", "message: Not a Quorvane File.", false},
        {text, "OTHER.DBF", "message: ", false},
        {QString::fromStdString(dir.file("FOLDER.DBF")), "OTHER.DBF", "is a folder, not a file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Both records are emptied for each case, so that one case's message or hand-over is not
        // counted for the next.
        prompter.log.clear();
        channelManagerOpened.clear();
        given->open(c.path);
        settle();
        EXPECT_EQ(openName(), c.opened);
        // The expected words need only be part of the one message. For the text file just the
        // prefix is asked for, which leaves its wording open.
        if (c.said.isEmpty())
            EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("|").toStdString();
        else
            EXPECT_TRUE(prompter.log.size() == 1 && prompter.log.first().contains(c.said))
                << prompter.log.join("|").toStdString();
        // The Channel Manager must be handed the full path, and nothing at all in the other cases.
        EXPECT_EQ(channelManagerOpened, c.channelManager ? QStringList{c.path} : QStringList{});
    }
    // The start-up keys name the database opened last, as after File > Open.
    EXPECT_EQ(settings->ReadString("Startup File", "Table Name", ""), "OTHER.DBF");

    if (::geteuid() != 0) { // root reads every file
        // Without read permission the file still exists, so the program has to report a failed
        // open rather than a missing file.
        QFile::setPermissions(other, QFileDevice::WriteOwner);
        prompter.log.clear();
        given->open(other);
        settle();
        ASSERT_EQ(prompter.log.size(), 1);
        EXPECT_TRUE(prompter.log.first().contains("could not be opened: "))
            << prompter.log.first().toStdString();
        // Gives reading back before the fixture is torn down, as this is the database the main
        // window works with.
        QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

TEST_F(DesktopFiles, AFileArrivingDuringWorkWaitsAndAnOpenWindowIsNotPulledAway) {
    startWithDesktop();
    const QString other = database("OTHER.DBF");
    // While an operation shows the hourglass, the file waits; it opens once the work is done.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    given->open(other);
    // Far longer than the usual wait, so that retries come round while the hourglass is still set
    // and must hold back.
    settle(400);
    EXPECT_EQ(openName(), "QVFILE1.DBF");
    // The file is not given a second time: the waiting request has to notice by itself that the
    // work is over.
    QApplication::restoreOverrideCursor();
    settle(400);
    EXPECT_EQ(openName(), "OTHER.DBF");

    // A window open over the main one keeps the user's work: the file is not opened, and they are told.
    QDialog upload(form.get());
    upload.setWindowTitle("Upload Trunked Data to Scanner");
    // Being modal is what makes this dialog stand in the way, and its title has to appear in the
    // message.
    upload.setWindowModality(Qt::ApplicationModal);
    upload.show();
    // The path is that of QVFILE1.DBF. Had it been opened, the name would have changed from
    // OTHER.DBF.
    given->open(QString::fromStdString(path));
    settle();
    EXPECT_EQ(openName(), "OTHER.DBF");
    // Unlike the hourglass case the request does not wait: the user is told once and has to open
    // the file again.
    ASSERT_EQ(prompter.log.size(), 1);
    EXPECT_EQ(prompter.log.first(), "message: " + QDir::toNativeSeparators(QString::fromStdString(path)) +
                                        " was not opened while the window \"Upload Trunked Data to Scanner\" "
                                        "is open. Close it, then open the file again.");
}

struct ChannelManagerFiles : DesktopFiles {
    sim::InProcessScanner sim{scanner::BC780XLT, "BC780XLT"};
    scanner::ScannerLink link{sim.transport, prompter, nullptr, &sim.clock};
    std::unique_ptr<ui::TChannelManagerForm> window;
    // Can be called again after window has been reset, which is how the test reopens the Channel
    // Manager on the same settings.
    void openWindow() {
        link.setModel(scanner::BC780XLT);
        link.setSpeed(sim.line.bitsPerSecond());
        window = std::make_unique<ui::TChannelManagerForm>(*settings, prompter, link, form.get());
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
        QApplication::processEvents();
    }
    // The window is a child of the main form and is also owned by the pointer, so it goes before
    // the base class tears down. If the main form were destroyed first, Qt would delete the child
    // and the pointer would delete it a second time.
    void TearDown() override {
        if (window) window->close();
        window.reset();
        DesktopFiles::TearDown();
    }
    QString bankName() { return QString::fromStdString(window->ChannelTable().fileName()); }
};

TEST_F(ChannelManagerFiles, OpenRecentDropsAndHandedFiles) {
    startWithDesktop();
    const QString first = bankFile("CHFILE1.DBF"), second = bankFile("CHFILE2.DBF"),
                  third = bankFile("CHFILE3.DBF");
    openWindow();
    window->openFile(first);
    window->openFile(second);
    auto* menu = window->findChild<ui::RecentFilesMenu*>("OpenRecent1");
    ASSERT_TRUE(menu);
    EXPECT_EQ(entries(menu), (QStringList{"&1 CHFILE2.DBF", "&2 CHFILE1.DBF"}));
    // CHFILE1.DBF stands second, as CHFILE2.DBF was opened after it.
    menu->findChild<QAction*>("RecentFile2")->trigger();
    EXPECT_EQ(bankName(), "CHFILE1.DBF");

    // Dropped on the window: a bank file opens; a talkgroup database is sent where it belongs.
    drop(window->DBGrid1->viewport(), third);
    settle();
    EXPECT_EQ(bankName(), "CHFILE3.DBF");
    // Drops the main window's own database on a text field. The bank file stays open and a single
    // message says what the dropped file is.
    drop(window->findChild<QLineEdit*>("ServiceDBEdit"), QString::fromStdString(path));
    settle();
    EXPECT_EQ(bankName(), "CHFILE3.DBF");
    ASSERT_EQ(prompter.log.size(), 1) << prompter.log.join("|").toStdString();
    EXPECT_TRUE(prompter.log.first().contains("QVFILE1.DBF is a talkgroup database"));

    // Handed over while the Channel Manager is open: a bank file opens in it, at once.
    given->open(second);
    settle();
    EXPECT_EQ(bankName(), "CHFILE2.DBF");
    // The recorder stays empty because the open window takes the file itself, without a request
    // for another one.
    EXPECT_TRUE(channelManagerOpened.isEmpty());

    // The list outlives the window, and the start-up keys name the last file.
    window->close();
    // Destroys the window, so that the new one can know the file and the list only from what was
    // stored.
    window.reset();
    openWindow();
    // Nothing has called openFile on the new window; it opens the last file by itself.
    EXPECT_EQ(bankName(), "CHFILE2.DBF");
    // Files were opened in the order 1, 2, 1, 3, 2. Each is listed once at its latest opening,
    // newest first, which gives 2, 3, 1.
    EXPECT_EQ(entries(window->findChild<ui::RecentFilesMenu*>("OpenRecent1")),
              (QStringList{"&1 CHFILE2.DBF", "&2 CHFILE3.DBF", "&3 CHFILE1.DBF"}));
}

TEST_F(DesktopFiles, ADroppedDbfFileOpensAndOtherDropsAreLeftAlone) {
    startWithDesktop();
    const QString other = database("OTHER.DBF"), bank = bankFile("CHFILE1.DBF");
    // Onto a text field of the record panel: the database opens, its name is not typed into the field.
    auto* service = form->findChild<QLineEdit*>("ServiceDBEdit");
    const QString before = service->text();
    drop(service, other);
    settle();
    EXPECT_EQ(openName(), "OTHER.DBF");
    // A bank file dropped on the main window goes to the Channel Manager hook, while OTHER.DBF
    // stays open.
    drop(form->DBGrid2->viewport(), bank);
    settle();
    EXPECT_EQ(channelManagerOpened, QStringList{bank});

    // Not a DBF file, or two at once: not taken.
    const QString notes = QString::fromStdString(dir.file("notes.txt"));
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(notes).open(QIODevice::WriteOnly);
    QMimeData data;
    // The third address ends in .DBF but is not a local file, so the name alone must not be
    // enough.
    for (const QList<QUrl>& urls : {QList<QUrl>{QUrl::fromLocalFile(notes)},
                                    QList<QUrl>{QUrl::fromLocalFile(other), QUrl::fromLocalFile(bank)},
                                    QList<QUrl>{QUrl("https://example.org/T1M.DBF")}}) {
        data.setUrls(urls);
        // Only the entering drag is sent, since the refusal has to come at that point, before the
        // button is released.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(form->DBGrid2->viewport(), &enter);
        EXPECT_FALSE(enter.isAccepted()) << urls.first().toString().toStdString();
    }
    EXPECT_EQ(openName(), "OTHER.DBF");
    // Drops that are not taken are passed over silently, with no message.
    EXPECT_TRUE(prompter.log.isEmpty()) << prompter.log.join("|").toStdString();
}

TEST(SingleInstanceChannel, ASecondStartWithAFileHandsItOver) {
    // The value contains the process id, so two test runs at the same time do not meet. It is set
    // before the first object is created.
    qputenv("QUORVANE_INSTANCE",
            QByteArray("qv-open-") + QByteArray::number(QCoreApplication::applicationPid()));
    ui::SingleInstance first;
    ASSERT_TRUE(first.tryBecomePrimary());
    // Both spies listen before the second start, so that no signal is missed.
    QSignalSpy opened(&first, &ui::SingleInstance::openRequested);
    QSignalSpy restored(&first, &ui::SingleInstance::restoreRequested);
    // The accented letter, the ampersand and the slashes must arrive unchanged. The file need not
    // exist, as nothing here opens it.
    const QString path = "/home/zoë/scans/T1M&Co.DBF";
    ui::SingleInstance second;
    // False means that another instance is already the primary one; the path goes to it along with
    // the call.
    EXPECT_FALSE(second.tryBecomePrimary(path));
    // The first instance lives in this same process and receives the path only while the event
    // loop runs, which wait does for up to two seconds.
    ASSERT_TRUE(opened.wait(2000));
    EXPECT_EQ(opened.value(0).value(0).toString(), path);
    EXPECT_EQ(restored.count(), 0) << "the open request brings the window up itself";
    // The variable belongs to the whole process and would otherwise reach later tests.
    qunsetenv("QUORVANE_INSTANCE");
}

} // namespace

// Where the windows opened from the main window and the Channel Manager appear: over the window
// that opened them until the user places them, and back on the screen when a stored place is off
// it. And a main window closed maximised comes back maximised.
#include "talkgroup_window_fixture.h"
#include "trunked/trunked_fixture.h"

#include "ui/channels/channel_manager_form.h"
#include "ui/channels/cm_mass_change_form.h"
#include "ui/channels/search_form.h"
#include "ui/scanner/scanner_configuration.h"
#include "ui/trunked/alpha_tag_form.h"
#include "ui/trunked/download_form.h"
#include "ui/trunked/upload_form.h"

#include <QScreen>

using namespace qv;

namespace {

// One settings store serves the whole test, so each window goes through three stages in order:
// opened with nothing stored for it, reopened where it was closed, then opened with an off-screen
// place written in. The first stage holds only while nothing has yet been stored under that
// window's section.
TEST(WindowPlacement, EachWindowOpensOverItsOwnerAndIsPulledBackOnScreen) {
    trunked::Tables tables;
    core::SettingsStore settings{QString::fromStdString(tables.dir.file("settings.ini"))};
    trunked::Scanner scanner(tables.prompter, scanner::BC780XLT, "BC780XLT", &settings);
    // Declared before any window is made and outliving them all: each dialog is a child held by a
    // unique_ptr, so it must be destroyed before its parent, which would otherwise delete it a
    // second time.
    QWidget owner;
    owner.setGeometry(60, 50, 500, 380);
    owner.show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    // Pairs a settings section with a factory, because each stage needs a newly constructed
    // window. The section must be the one the window itself uses, since the test reads and writes
    // the stored place through it.
    struct Window {
        const char* section;
        std::function<std::unique_ptr<QDialog>()> make;
    };
    auto& link = scanner.link;
    const Window windows[] = {
        {"Channel Manager",
         [&] { return std::make_unique<ui::TChannelManagerForm>(settings, tables.prompter, link, &owner); }},
        {"UploadView",
         [&] {
             return std::make_unique<ui::TUploadForm>(link, settings, &tables.talkgroups,
                                                      &tables.refs.systems, &tables.refs.frequencies.table(),
                                                      &owner);
         }},
        {"DownloadView",
         [&] {
             return std::make_unique<ui::TDownloadForm>(link, settings, &tables.talkgroups, &tables.rules,
                                                        &tables.refs.systems, &tables.refs.frequencies,
                                                        &owner);
         }},
        {"AlphaTagView", [&] { return std::make_unique<ui::TAlphaTagForm>(link, settings, &owner); }},
        {"ScannerConfigurationView",
         [&] { return std::make_unique<ui::TScannerConfiguration>(link, settings, &owner); }},
        {"SearchView",
         [&] { return std::make_unique<ui::TSearchForm>(link, settings, tables.prompter, &owner); }},
        {"MassChangeView",
         [&] {
             return std::make_unique<ui::TCMMassChangeForm>(2, QStringList{}, QStringList{}, settings,
                                                            &owner);
         }},
    };
    for (const Window& w : windows) {
        // Names the section in any failure below, as all the windows share the same expectations.
        SCOPED_TRACE(w.section);
        // First use: over the owner, whole on the screen.
        {
            auto window = w.make();
            window->show();
            QApplication::processEvents();
            EXPECT_TRUE(window->frameGeometry().contains(owner.frameGeometry().center())) << "over its owner";
            EXPECT_TRUE(screen.contains(window->frameGeometry()));
            // Shifts the window off its opening place, so that the reopening check can tell a
            // restored position from one merely worked out from the owner again.
            window->move(window->x() + 7, window->y() + 5);
            window->close();
        }
        const QRect kept = settings.ReadWindowPlacement(w.section, {});
        {
            auto window = w.make();
            window->show();
            QApplication::processEvents();
            EXPECT_EQ(window->geometry(), kept) << "where it was closed";
            window->close();
        }
        // A place stored on a larger screen, or far off this one: pulled back, never smaller than needed.
        for (const QRect stored : {QRect(5000, 4000, 420, 320), QRect(-900, -700, 420, 320)}) {
            // Overwrites what the previous stage stored. The second rectangle spans x from -900 to
            // -481, wholly left of a screen that starts at 0.
            settings.WriteWindowPlacement(w.section, stored);
            auto window = w.make();
            window->show();
            QApplication::processEvents();
            EXPECT_TRUE(screen.contains(window->frameGeometry()))
                << window->frameGeometry().x() << "," << window->frameGeometry().y();
            // The screen caps the demand: a hint of 600 needs at least 600 on a screen 800 wide,
            // but only 500 on one 500 wide.
            EXPECT_GE(window->width(), std::min(window->minimumSizeHint().width(), screen.width()));
            window->close();
        }
    }
}

struct MaximisedWindow : test::TalkgroupWindow {};

TEST_F(MaximisedWindow, AMaximisedMainWindowComesBackMaximisedOverItsNormalPlace) {
    start();
    // Set before maximising, so the normal place is a known rectangle that differs from the
    // maximised one.
    form->setGeometry(40, 60, 700, 500);
    form->showMaximized();
    QApplication::processEvents();
    form->close();
    form.reset();
    // The fallback is the opposite of the expected value, so a missing entry fails here; the check
    // after the second close does the same with true.
    EXPECT_TRUE(settings->ReadBool("View", "Maximized", false));
    EXPECT_EQ(settings->ReadWindowPlacement("View", {}), QRect(40, 60, 700, 500))
        << "the normal place is kept";

    // Builds a second window on the settings left by the first.
    start();
    EXPECT_TRUE(form->isMaximized());
    form->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(form->geometry(), QRect(40, 60, 700, 500)) << "un-maximised, it returns to its place";
    form->close();
    form.reset();
    EXPECT_FALSE(settings->ReadBool("View", "Maximized", true));
    // A third start shows that closing un-maximised also clears the state for the next run.
    start();
    EXPECT_FALSE(form->isMaximized());
}

} // namespace

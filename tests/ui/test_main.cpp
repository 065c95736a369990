// Widget tests need one QApplication for the whole run; they run headless.
#include "support/gtest_guard.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/program_application.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The snapshots uploads take go to a scratch data folder, never the user's.
    QTemporaryDir data;
    qputenv("QUORVANE_DATA_DIR", data.path().toLocal8Bit());
    qv::ui::ProgramApplication app(argc, argv); // as in the program
    // As in the program: every window names its controls and opens its help page on F1.
    qv::ui::installWindowAccessibility(app);
    ::testing::InitGoogleTest(&argc, argv);
    qv::test::installSetUpFailureGuard();
    return RUN_ALL_TESTS();
}

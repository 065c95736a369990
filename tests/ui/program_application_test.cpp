// An engine error that no window caught, raised while the event loop runs a handler (a post on a
// full disk, a table that went away): the program shows it in its error box and goes on.
#include "ui/widgets/program_application.h"

#include "engine/field.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace qv::ui {
namespace {

TEST(ProgramApplication, AnUncaughtEngineErrorBecomesAMessageAndTheProgramGoesOn) {
    QStringList shown;
    auto& box = ProgramApplication::errorBox();
    const auto saved = box;
    box = [&](const QString& text) { shown << text; };
    bool ranAfter = false;
    QTimer::singleShot(
        0, [] { throw engine::EngineError("QVFILE1.DBF: write error: No space left on device"); });
    QTimer::singleShot(
        0, [] { throw engine::EngineError("CAF\xC9.DBF: table is read-only"); }); // code page 1252
    QTimer::singleShot(0, [&] { ranAfter = true; });
    for (int i = 0; i < 10 && !ranAfter; ++i)
        QCoreApplication::processEvents();
    box = saved;
    EXPECT_TRUE(ranAfter);
    EXPECT_EQ(shown, QStringList({"QVFILE1.DBF: write error: No space left on device",
                                  QString::fromUtf8("CAFÉ.DBF: table is read-only")}));
}

} // namespace
} // namespace qv::ui

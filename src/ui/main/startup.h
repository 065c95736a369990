// The program's start after the single-instance check: settings, splash, windows, event loop.
#pragma once

class QApplication;
class QString;

namespace qv::ui {
class SingleInstance;
// `file` (empty: none) is opened once the main window is shown, as a second start would hand it over.
int runProgram(QApplication& app, SingleInstance& instance, const QString& file);
} // namespace qv::ui

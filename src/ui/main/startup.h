// The program's start after the single-instance check: settings, splash, windows, event loop.
#pragma once

class QApplication;

namespace qv::ui {
class SingleInstance;
int runProgram(QApplication& app, SingleInstance& instance);
} // namespace qv::ui

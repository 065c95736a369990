// Tab in the order the eye reads a window: row by row of each grid, item by item of each row or
// column, page by page of a tab widget, rather than the order the controls were made in.
#pragma once

#include <QList>

class QWidget;

namespace qv::ui {

// The window's controls in reading order, as its layouts place them; `take` says which count.
QList<QWidget*> readingOrder(QWidget* window, bool (*take)(const QWidget*));
// Chains Tab through the controls of a dialog in reading order (the window watcher does it when a
// dialog is first shown; see accessibility.h).
void followReadingOrder(QWidget* window, bool (*take)(const QWidget*));

} // namespace qv::ui

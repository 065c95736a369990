// A DBF file dragged from a file manager and dropped anywhere on a window opens there. Only a
// single local file named *.DBF is taken; anything else is left to the control under the mouse.
#pragma once

#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace qv::ui {

// `open` runs once the drop has ended, so the file manager is not kept waiting by what it starts.
void acceptFileDrops(QWidget* window, std::function<void(const QString& path)> open);

// The one DBF file the data carries, or empty.
QString droppedDbfFile(const QMimeData* data);

} // namespace qv::ui

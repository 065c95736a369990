// Where a window opens: the place it was closed at, kept in four keys of a settings section of its
// own, or on first use centred over the window that opened it. Either way it is never larger than
// the screen's free area, never smaller than it needs, and never out of reach.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace qv::core {
class SettingsStore;
}

namespace qv::ui {

// Call before the window is shown (or from its first showEvent). `firstSize` is used while nothing
// is stored (an empty size means the window's own size hint).
void restorePlacement(QWidget* window, core::SettingsStore& settings, const QString& section,
                      QSize firstSize = {});
// The window's position and size as restorePlacement takes them back; a maximised window keeps the
// place it will return to.
void savePlacement(const QWidget* window, core::SettingsStore& settings, const QString& section);

// `rect` moved (and shrunk when it must be) so that all of it lies inside `area`.
QRect clampInto(QRect rect, const QRect& area);
// Centres `window` over `over` (or over the screen when null), inside the screen's free area.
void centreOver(QWidget* window, const QWidget* over);

} // namespace qv::ui

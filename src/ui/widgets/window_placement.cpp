#include "ui/widgets/window_placement.h"

#include "core/settings_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qv::ui {

namespace {

constexpr int kUnset = -100000;

QRect availableAreaFor(const QRect& rect, const QWidget* window) {
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen && window && window->parentWidget()) screen = window->parentWidget()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The frame a window manager adds around the client area, as far as it is known (nothing before
// the first show; the usual title bar is allowed for then).
QMargins frameOf(const QWidget* window) {
    const QRect frame = window->frameGeometry(), client = window->geometry();
    if (frame != client)
        return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                frame.bottom() - client.bottom()};
    return {0, 0, 0, 0};
}

} // namespace

QRect clampInto(QRect rect, const QRect& area) {
    if (!area.isValid()) return rect;
    rect.setWidth(std::min(rect.width(), area.width()));
    rect.setHeight(std::min(rect.height(), area.height()));
    rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() - rect.height() + 1));
    return rect;
}

void centreOver(QWidget* window, const QWidget* over) {
    const QWidget* anchor = over && over->isVisible() ? over->window() : nullptr;
    const QRect base = anchor ? anchor->frameGeometry() : availableAreaFor(window->geometry(), window);
    QRect r(QPoint(0, 0), window->size());
    r.moveCenter(base.center());
    const QMargins m = frameOf(window);
    const QRect area = availableAreaFor(r, window).marginsRemoved(m);
    window->move(clampInto(r, area).topLeft() - QPoint(m.left(), m.top()));
}

void restorePlacement(QWidget* window, core::SettingsStore& settings, const QString& section,
                      QSize firstSize) {
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    const QRect stored = settings.ReadWindowPlacement(section, QRect(kUnset, kUnset, -1, -1));
    if (stored.left() == kUnset || stored.top() == kUnset || stored.width() <= 0 || stored.height() <= 0) {
        QSize size = firstSize.isValid() ? firstSize : window->sizeHint();
        const QRect area = availableAreaFor(window->geometry(), window);
        if (area.isValid()) size = size.boundedTo(area.size());
        window->resize(size.expandedTo(least));
        centreOver(window, window->parentWidget());
        return;
    }
    // The stored rectangle is the client area: setting it back is exact whatever frame the window
    // manager draws, so the window does not creep by the frame's height at each start.
    QRect r(stored.topLeft(), stored.size().expandedTo(least));
    const QMargins m = frameOf(window);
    QRect area = availableAreaFor(r, window);
    // Before the first show the frame is unknown: keep room for a title bar on top.
    area = m.isNull() ? area.adjusted(0, 24, 0, 0) : area.marginsRemoved(m);
    window->setGeometry(clampInto(r, area));
}

void savePlacement(const QWidget* window, core::SettingsStore& settings, const QString& section) {
    const QRect r =
        window->isMaximized() || window->isFullScreen() ? window->normalGeometry() : window->geometry();
    if (r.isValid()) settings.WriteWindowPlacement(section, r);
}

} // namespace qv::ui

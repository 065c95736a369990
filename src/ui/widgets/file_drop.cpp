/*
 * Takes over drags of a single DBF file on one window and hands its path to a callback.
 * acceptFileDrops() puts a filter on the application, which sees a drag event before the control
 * under the mouse does; droppedDbfFile() decides whether the filter takes the event or lets it
 * through. The callback runs from the event loop, after the drop handler has returned.
 */
#include "ui/widgets/file_drop.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace qv::ui {

namespace {

// Watches the drag events of every control of one window: a text field would otherwise take the
// file's name as text.
class FileDropFilter : public QObject {
  public:
    FileDropFilter(QWidget* window, std::function<void(const QString&)> open)
        : QObject(window), window_(window), open_(std::move(open)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
        // Events of other windows arrive here too. window() yields the top-level widget, so
        // window_ must itself be top-level to match.
        if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window_) return false;
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = droppedDbfFile(drop->mimeData());
        if (path.isEmpty()) return false;
        drop->setDropAction(Qt::CopyAction);
        // Enter and move events are accepted as well, since a drag refused there would not end in
        // a drop.
        drop->accept();
        if (type == QEvent::Drop) {
            QPointer<QWidget> window = window_;
            QTimer::singleShot(0, window_, [window, open = open_, path] {
                if (window) open(path);
            });
        }
        return true;
    }

  private:
    QWidget* window_;
    std::function<void(const QString&)> open_;
};

} // namespace

QString droppedDbfFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return {};
    const QString path = urls.first().toLocalFile();
    // suffix() is the text after the last dot: "a.b.DBF" gives "DBF" and matches.
    return QFileInfo(path).suffix().compare("dbf", Qt::CaseInsensitive) == 0 ? path : QString();
}

void acceptFileDrops(QWidget* window, std::function<void(const QString&)> open) {
    window->setAcceptDrops(true);
    qApp->installEventFilter(new FileDropFilter(window, std::move(open)));
}

} // namespace qv::ui

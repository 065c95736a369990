#include "ui/main/file_association.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace qv::ui {

namespace {
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args); // argument list: no shell sees the file name
    if (!p.waitForFinished(3000)) {
        p.kill();
        return {};
    }
    return p.exitCode() == 0 ? QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed() : QString();
}
} // namespace

QString associatedApplication(const QString& path) {
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    if (xdgMime.isEmpty()) return {};
    // The type by name as well as by content, so a file that does not exist yet still has one.
    QString mime = QMimeDatabase().mimeTypeForFile(path).name();
    if (mime.isEmpty() || mime == "application/octet-stream") return {};
    return run(xdgMime, {"query", "default", mime});
}

bool openWithAssociation(const QString& path) {
    if (associatedApplication(path).isEmpty()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace qv::ui

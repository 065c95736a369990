#include "core/data_folder.h"

#include <QDir>
#include <QFileInfo>

namespace qv::core {

QString dataFolderPath() {
    const QString chosen = qEnvironmentVariable("QUORVANE_DATA_DIR");
    if (!chosen.isEmpty()) return QDir::cleanPath(QDir(chosen).absolutePath());
    // A relative XDG_DATA_HOME is invalid by the base directory rules and is ignored, as they say.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base =
        !xdg.isEmpty() && QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + "/.local/share";
    return QDir::cleanPath(base + "/Quorvane");
}

QString dataFolder(QString* error) {
    const QString path = dataFolderPath();
    const QFileInfo info(path);
    QString why;
    if (info.exists() && !info.isDir())
        why = QDir::toNativeSeparators(path) + " is a file, not a folder.";
    else if (!info.exists() && !QDir().mkpath(path))
        why = "The folder " + QDir::toNativeSeparators(path) + " cannot be made.";
    if (error) *error = why;
    return path;
}

} // namespace qv::core

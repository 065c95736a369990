#include "core/recent_files.h"

#include "core/settings_store.h"

#include <QDir>
#include <QFileInfo>

namespace qv::core {

QString RecentFiles::normalised(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QStringList RecentFiles::files() const {
    QStringList out;
    for (int i = 0; i < kMaxFiles; ++i) {
        const QString path = settings_.ReadString(section_, QString::number(i), {});
        // A hand-edited store may leave gaps or repeat an entry: the list reads past both.
        if (path.isEmpty() || out.contains(path)) continue;
        out << path;
    }
    return out;
}

void RecentFiles::add(const QString& path) {
    if (path.isEmpty()) return;
    const QString entry = normalised(path);
    QStringList list = files();
    list.removeAll(entry);
    list.prepend(entry);
    store(list);
}

void RecentFiles::remove(const QString& path) {
    QStringList list = files();
    if (list.removeAll(normalised(path)) > 0) store(list);
}

int RecentFiles::removeMissing() {
    QStringList list = files();
    const qsizetype before = list.size();
    list.removeIf([](const QString& p) { return !QFileInfo::exists(p); });
    if (list.size() != before) store(list);
    return int(before - list.size());
}

void RecentFiles::clear() {
    store({});
}

void RecentFiles::store(const QStringList& files) {
    const SettingsBatch batch(settings_);
    // Every key is written, emptied ones too, so no older entry shows through a shorter list.
    for (int i = 0; i < kMaxFiles; ++i)
        settings_.WriteString(section_, QString::number(i), i < files.size() ? files[i] : QString());
}

} // namespace qv::core

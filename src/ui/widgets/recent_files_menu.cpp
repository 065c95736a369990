/*
 * Keeps a submenu in step with a stored list of files. Each opening of the menu throws the old
 * actions away and builds new ones, checking on disk which files still exist. Picking an entry
 * passes its path to the callback given at construction, while the two commands at the end change
 * only the stored list.
 */
#include "ui/widgets/recent_files_menu.h"

#include <QDir>
#include <QFileInfo>

namespace qv::ui {

RecentFilesMenu::RecentFilesMenu(core::SettingsStore& settings, const QString& section,
                                 std::function<void(const QString&)> open, QWidget* parent)
    : QMenu("Open R&ecent", parent), files_(settings, section), open_(std::move(open)) {
    setObjectName("OpenRecent1");
    setToolTipsVisible(true); // the whole path of an entry
    connect(this, &QMenu::aboutToShow, this, &RecentFilesMenu::rebuild);
    // Filled once now as well, so the actions exist before the menu is first opened.
    rebuild();
}

QString RecentFilesMenu::entryText(int position, const QString& path) {
    const QFileInfo info(path);
    QString folder = QDir::toNativeSeparators(info.absolutePath());
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    // The separator keeps a sibling folder from matching: with home /home/user, /home/user/scans
    // becomes ~/scans, but /home/user2/scans stays whole.
    if (folder == home || folder.startsWith(home + QDir::separator())) folder = "~" + folder.mid(home.size());
    // Only the first nine get a mnemonic digit; "&&" keeps an ampersand in a name from becoming one.
    const QString number =
        position < 9 ? QString("&%1 ").arg(position + 1) : QString("%1 ").arg(position + 1);
    // replace works in place, so it is given copies. Position 0 with R&D.dbf in ~/scans gives "&1
    // R&&D.dbf  (~/scans)".
    return number + QString(info.fileName()).replace('&', "&&") + "  (" + QString(folder).replace('&', "&&") +
           ")";
}

void RecentFilesMenu::rebuild() {
    // Deletes the menu's own actions together with their connections, so repeated rebuilds do not
    // pile up.
    clear();
    const QStringList list = files_.files();
    bool anyMissing = false;
    for (int i = 0; i < list.size(); ++i) {
        const QString path = list[i];
        const bool present = QFileInfo::exists(path);
        anyMissing = anyMissing || !present;
        QAction* a = addAction(entryText(i, path) + (present ? QString() : QString(" - missing")));
        a->setObjectName(QString("RecentFile%1").arg(i + 1));
        a->setToolTip(QDir::toNativeSeparators(path));
        a->setData(path);
        a->setEnabled(present);
        // The path is captured by value and does not depend on the list, which is local to this
        // call.
        connect(a, &QAction::triggered, this, [this, path] {
            if (open_) open_(path);
        });
    }
    if (list.isEmpty()) {
        QAction* none = addAction("No Recent Files");
        none->setObjectName("NoRecentFiles1");
        none->setEnabled(false);
    }
    addSeparator();
    QAction* removeMissing = addAction("Remove &Missing Files");
    removeMissing->setObjectName("RemoveMissingFiles1");
    removeMissing->setEnabled(anyMissing);
    // The entries on show are not touched here; the next aboutToShow rebuilds them.
    connect(removeMissing, &QAction::triggered, this, [this] { files_.removeMissing(); });
    QAction* clearList = addAction("&Clear List");
    clearList->setObjectName("ClearRecentFiles1");
    clearList->setEnabled(!list.isEmpty());
    connect(clearList, &QAction::triggered, this, [this] { files_.clear(); });
}

} // namespace qv::ui

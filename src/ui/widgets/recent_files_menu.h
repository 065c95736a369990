// File > Open Recent: the files a window opened last, most recent first. A file that is no longer
// there is listed greyed out, so the user sees what went; "Remove Missing Files" and "Clear List"
// tidy the list.
#pragma once

#include "core/recent_files.h"

#include <QMenu>
#include <functional>

namespace qv::ui {

class RecentFilesMenu : public QMenu {
    Q_OBJECT
  public:
    // `section` of the settings store keeps the list; `open` runs when the user picks an entry.
    RecentFilesMenu(core::SettingsStore& settings, const QString& section,
                    std::function<void(const QString& path)> open, QWidget* parent);

    core::RecentFiles& files() { return files_; }
    // Builds the entries from the store (the menu does so each time it opens).
    void rebuild();
    // "&1 T1M.DBF  (~/scanning)": the name first, where it lives after it.
    static QString entryText(int position, const QString& path);

  private:
    core::RecentFiles files_;
    std::function<void(const QString&)> open_;
};

} // namespace qv::ui

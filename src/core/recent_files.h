// The files last opened in a window, most recent first, kept in a section of the settings store
// under the keys "0", "1", ... so that they outlive the program.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>

namespace qv::core {

class SettingsStore;

class RecentFiles {
  public:
    static constexpr int kMaxFiles = 8;

    RecentFiles(SettingsStore& settings, QString section)
        : settings_(settings), section_(std::move(section)) {}

    // Most recent first, at most kMaxFiles, each once, as absolute paths.
    QStringList files() const;
    // Puts `path` first (moving it up when it is listed already); the oldest beyond the limit goes.
    void add(const QString& path);
    void remove(const QString& path);
    // Drops the entries whose file no longer exists; returns how many went.
    int removeMissing();
    void clear();

    const QString& section() const { return section_; }
    // The form every entry is kept in: absolute, without "." and ".." parts.
    static QString normalised(const QString& path);

  private:
    void store(const QStringList& files);

    SettingsStore& settings_;
    QString section_;
};

} // namespace qv::core

// The recent-files list: most recent first, eight at most, each file once, kept across starts.
#include "support/temp_dir.h"

#include "core/recent_files.h"
#include "core/settings_store.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace qv;

namespace {

struct RecentFilesTest : ::testing::Test {
    test::TempDir dir;
    QString settingsPath = QString::fromStdString(dir.file("settings.ini"));
    QString file(const QString& name) { return QString::fromStdString(dir.file(name.toStdString())); }
    QString touch(const QString& name) {
        QFile f(file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return file(name);
    }
};

TEST_F(RecentFilesTest, MostRecentFirstEightAtMostEachOnce) {
    core::SettingsStore settings(settingsPath);
    core::RecentFiles recent(settings, "Recent Files");
    EXPECT_TRUE(recent.files().isEmpty());
    QStringList added;
    for (int i = 1; i <= 10; ++i) {
        added.prepend(file(QString("F%1.DBF").arg(i)));
        recent.add(added.first());
    }
    EXPECT_EQ(recent.files(), added.mid(0, 8)) << "the two oldest went";

    // Opened again: moved to the top, not listed twice; the same file by another spelling too.
    recent.add(file("F5.DBF"));
    recent.add(file("sub/../F7.DBF"));
    EXPECT_EQ(recent.files(), (QStringList{file("F7.DBF"), file("F5.DBF"), file("F10.DBF"), file("F9.DBF"),
                                           file("F8.DBF"), file("F6.DBF"), file("F4.DBF"), file("F3.DBF")}));

    // A relative name is kept as the absolute path it meant when it was opened.
    const QString keep = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path().string()));
    recent.add("F3.DBF");
    QDir::setCurrent(keep);
    EXPECT_EQ(recent.files().first(), file("F3.DBF"));
    EXPECT_EQ(recent.files().size(), 8);

    // Kept in the store: a later start reads the same list; another window's list stays apart.
    core::SettingsStore again(settingsPath);
    EXPECT_EQ(core::RecentFiles(again, "Recent Files").files(), recent.files());
    EXPECT_TRUE(core::RecentFiles(again, "Channel Manager Recent Files").files().isEmpty());
}

TEST_F(RecentFilesTest, MissingFilesCanBeRemovedAndTheListCleared) {
    core::SettingsStore settings(settingsPath);
    core::RecentFiles recent(settings, "Recent Files");
    const QString a = touch("A.DBF"), b = file("GONE.DBF"), c = touch("C.DBF");
    for (const QString& f : {a, b, c})
        recent.add(f);
    EXPECT_EQ(recent.removeMissing(), 1);
    EXPECT_EQ(recent.files(), (QStringList{c, a}));
    recent.remove(a);
    EXPECT_EQ(recent.files(), QStringList{c});
    recent.clear();
    EXPECT_TRUE(recent.files().isEmpty());
    EXPECT_TRUE(core::RecentFiles(settings, "Recent Files").files().isEmpty());
}

TEST_F(RecentFilesTest, AHandEditedListReadsPastGapsAndRepeats) {
    core::SettingsStore settings(settingsPath);
    settings.WriteString("Recent Files", "0", file("A.DBF"));
    settings.WriteString("Recent Files", "2", file("B.DBF"));
    settings.WriteString("Recent Files", "3", file("A.DBF"));
    settings.WriteString("Recent Files", "9", file("BEYOND.DBF"));
    core::RecentFiles recent(settings, "Recent Files");
    EXPECT_EQ(recent.files(), (QStringList{file("A.DBF"), file("B.DBF")}));
    recent.add(file("C.DBF"));
    EXPECT_EQ(recent.files(), (QStringList{file("C.DBF"), file("A.DBF"), file("B.DBF")}));
    EXPECT_EQ(settings.ReadString("Recent Files", "3", "unset"), "") << "no older entry shows through";
}

} // namespace

// The undo copies of bulk changes in the data folder's Backups: only the newest ten stay, and a copy
// dropped because its change was given up costs none of them.
#include "support/temp_dir.h"

#include "core/bulk_backup.h"

#include <QThread>
#include <gtest/gtest.h>

#include <fstream>

namespace {

// The copies' folder names, newest first.
std::string folders(const std::vector<qv::core::BulkBackupEntry>& entries) {
    std::string out;
    for (const auto& e : entries)
        out += e.folder.section('/', -1).toStdString() + "\n";
    return out;
}

TEST(BulkBackup, KeepsTheLastTenAndAGivenUpChangeCostsNone) {
    qv::test::TempDir dir;
    const QByteArray saved = qgetenv("QUORVANE_DATA_DIR");
    qputenv("QUORVANE_DATA_DIR", QByteArray::fromStdString(dir.file("data")));
    const QString table = QString::fromStdString(dir.file("T.DBF"));
    std::ofstream(dir.file("T.DBF")) << "table";
    auto change = [&](bool finished) {
        QThread::msleep(2); // each copy's folder is named by the millisecond it is taken
        qv::core::BulkBackup backup;
        QString error;
        ASSERT_TRUE(backup.take(table, "import", &error)) << error.toStdString();
        if (finished) backup.finish();
    };
    for (int i = 0; i < 10; ++i)
        change(true);
    ASSERT_EQ(qv::core::listBulkBackups(table).size(), 10u);
    const std::string ten = folders(qv::core::listBulkBackups(table));

    change(false); // failed or cancelled: its copy goes, the ten stay
    EXPECT_EQ(folders(qv::core::listBulkBackups(table)), ten);

    change(true); // the eleventh: the oldest goes
    auto now = qv::core::listBulkBackups(table);
    ASSERT_EQ(now.size(), 10u);
    now.erase(now.begin());
    const std::string nineOldest = ten.substr(0, ten.rfind('\n', ten.size() - 2) + 1);
    EXPECT_EQ(folders(now), nineOldest);
    if (saved.isNull())
        qunsetenv("QUORVANE_DATA_DIR");
    else
        qputenv("QUORVANE_DATA_DIR", saved);
}

} // namespace

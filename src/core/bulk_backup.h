// Copies of a table taken before a change of many records (an import, a mass change, a bulk
// delete), kept in the data folder's "Backups" folder so the last such change can be undone. The
// last ten are kept.
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

namespace qv::core {

struct BulkBackupEntry {
    QString folder;    // the copy's folder under Backups
    QString table;     // the table it was taken of (absolute path)
    QString operation; // "import", "mass change", "bulk delete", ...
    QDateTime when;
    bool finished = false; // the change completed and its result was noted
};

// One bulk change: the copy is taken when it is made; finish() notes the table as the change left
// it (so an undo can tell whether the table changed since), discard() drops the copy of a change
// that changed nothing. A copy neither finished nor discarded is dropped when it goes.
class BulkBackup {
  public:
    // Copies `tablePath` and its index file. False, with `error` in the user's words, when the copy
    // cannot be made; the caller then does not start the change.
    bool take(const QString& tablePath, const QString& operation, QString* error);
    void finish();
    void discard();
    ~BulkBackup();
    bool taken() const { return !folder_.isEmpty(); }

    // The folder the copies live in: the data folder's "Backups".
    static QString backupsFolder();
    static constexpr int kKept = 10;

  private:
    QString folder_, table_;
};

// The copies of `tablePath`, newest first (all tables when empty).
std::vector<BulkBackupEntry> listBulkBackups(const QString& tablePath = {});

struct UndoCheck {
    bool possible = false;
    BulkBackupEntry entry;
    QString reason; // why not, in the user's words
};
// Whether the last bulk change of `tablePath` can be undone: a finished copy exists and the table
// is as the change left it (anything changed since would be lost).
UndoCheck checkUndo(const QString& tablePath);
// Puts the table and its index back as the copy holds them and drops the copy. The table must be
// closed. False, with `error`, when it could not; the table is then as it was.
bool undoBulkChange(const UndoCheck& check, QString* error);

} // namespace qv::core

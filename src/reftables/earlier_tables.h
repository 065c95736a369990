// Reference tables left by an earlier start in the folder the program was started from, from the
// time it kept them there: once per folder, the program offers to move them into the data folder.
#pragma once

#include <QString>
#include <QStringList>

namespace qv::core {
class Prompter;
class SettingsStore;
} // namespace qv::core

namespace qv::reftables {

// The reference tables in `folder` with their index files and the systems table's backup, by
// their names there (any letter case).
QStringList referenceTableFiles(const QString& folder);

enum class EarlierTables { None, Declined, Moved, Failed };

// Looks in each of `folders` (the working folder, the folder of the last start) for reference
// tables, as long as `dataFolder` holds none, and asks once per folder whether to move them, with
// a Snapshots folder beside them, into `dataFolder`. A move copies everything first and removes
// the originals only when every copy is whole, so a failure leaves the tables where they were.
EarlierTables offerToMoveEarlierTables(const QStringList& folders, const QString& dataFolder,
                                       core::SettingsStore& settings, core::Prompter& prompter);

} // namespace qv::reftables

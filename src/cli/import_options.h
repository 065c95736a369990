// What the import commands share: the options every import takes, the copy that makes an import
// undoable, and how the outcome is told (counts on stdout, refused rows on stderr, exit status).
#pragma once

#include "cli/cli.h"
#include "core/bulk_backup.h"
#include "exchange/import_values.h"

#include <QString>

namespace qv::cli {

// --encoding utf-8|cp1252, --dry-run, --keep-going, --update, --truncate.
void takeImportRunOptions(Args& args, exchange::ImportRunOptions& run);

// Before the first change the import writes into `table`, a copy goes to the data folder's Backups.
void keepBackupBefore(exchange::ImportRunOptions& run, core::BulkBackup& backup, const std::string& table);

// Prints the outcome. Exit status: 0 every row imported or skipped as a counted duplicate; 1 rows
// refused and skipped (--keep-going); 2 bad input, nothing added.
int reportImport(const exchange::ImportTally& tally, bool dryRun, bool failed, const QString& error);

} // namespace qv::cli

/*
 * Takes the options that the imports share out of the arguments, arranges the backup copy and
 * turns a finished tally into output and an exit status. The copy hangs on a callback in the run
 * options, so it must be set before the import starts.
 */
#include "cli/import_options.h"

#include <cstdio>

namespace qv::cli {

void takeImportRunOptions(Args& args, exchange::ImportRunOptions& run) {
    std::string encoding;
    if (takeOption(args, "--encoding", encoding) &&
        !exchange::encodingByName(QString::fromStdString(encoding), run.encoding))
        throw UsageError{"--encoding takes utf-8 or cp1252, not '" + encoding + "'"};
    run.dryRun = takeFlag(args, "--dry-run");
    run.keepGoing = takeFlag(args, "--keep-going");
    run.update = takeFlag(args, "--update");
    run.truncate = takeFlag(args, "--truncate");
}

void keepBackupBefore(exchange::ImportRunOptions& run, core::BulkBackup& backup, const std::string& table) {
    const QString path = QString::fromStdString(table);
    // backup is held by reference and must outlive the import; path is copied into the callback,
    // so the caller's string need not last.
    run.beforeChange = [&backup, path](QString* why) { return backup.take(path, "import", why); };
}

int reportImport(const exchange::ImportTally& tally, bool dryRun, bool failed, const QString& error) {
    bool tooLong = false;
    for (const QString& line : tally.refused) {
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
        // Over-long text is recognised by the wording of the refusal, so a change to that message
        // would lose the hint.
        tooLong = tooLong || line.contains("; the field holds");
    }
    if (tooLong) std::fprintf(stderr, "(--truncate cuts over-long text to fit and counts it)\n");
    if (failed) {
        if (tally.refused.isEmpty())
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        else if (!dryRun)
            std::fprintf(stderr, "%lld row%s refused; nothing was imported (--keep-going skips them)\n",
                         static_cast<long long>(tally.refused.size()), tally.refused.size() == 1 ? "" : "s");
        if (dryRun)
            for (const QString& line : tally.summary(true))
                std::printf("%s\n", line.toUtf8().constData());
        return 2;
    }
    for (const QString& line : tally.summary(dryRun))
        std::printf("%s\n", line.toUtf8().constData());
    // Refused rows without a failure were skipped: two of them give 1, none gives 0.
    return tally.refused.isEmpty() ? 0 : 1;
}

} // namespace qv::cli

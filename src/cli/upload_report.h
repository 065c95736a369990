// How ch-upload and snapshot-restore end: the upload's summary as before, then the read-back's
// differences as tab-separated lines, and the exit code.
#pragma once

#include "cli/scanner_end.h"

#include "snapshots/channel_snapshot.h"

#include <cstdio>

namespace qv::cli {

// Prints the differences as tab-separated lines on standard output; 1 when there were any, the
// read-back failed or could not read an item (its note on standard error named them), else 0.
inline int reportVerify(const QString& verifyError, const snapshots::Differences& differences,
                        const QStringList& unreadable) {
    if (!verifyError.isEmpty()) return 1;
    for (const auto& d : differences)
        printLine(snapshots::differenceLine(d));
    return differences.empty() && unreadable.isEmpty() ? 0 : 1;
}

// A snapshot that could not read every item stops an upload unless the flag allows it.
inline const char* const kAllowIncompleteHint = " Give --allow-incomplete-snapshot to upload anyway.";

inline int finishChannelUpload(const snapshots::GuardedChannelUpload& g, ScannerEnd& end,
                               ConsolePrompter& prompter) {
    end.link.CloseScannerPort();
    prompter.printWarnings();
    if (g.stoppedBeforeUpload && g.scannerSilent) {
        std::fprintf(stderr, "No reply from the scanner on %s.\n", end.port.c_str());
        return 1;
    }
    if (g.stoppedBeforeUpload && (g.contact != scanner::Contact::Ok || g.rowsRefused)) {
        std::fprintf(stderr, "%s\n", g.error.toUtf8().constData());
        return 1;
    }
    if (g.stoppedBeforeUpload) {
        std::fprintf(stderr, "%s%s\n", g.error.toUtf8().constData(),
                     g.snapshotIncomplete ? kAllowIncompleteHint
                                          : " Give --no-snapshot to upload without one.");
        return 1;
    }
    const auto& r = g.upload;
    if (!r.ran && r.contact != scanner::Contact::Ok)
        std::fprintf(stderr, "%s\n", r.stoppedText().toUtf8().constData());
    if (!r.ran) return 1;
    printLine(r.summary());
    if (r.contact != scanner::Contact::Ok) {
        std::fprintf(stderr, "%s\n", r.stoppedText().toUtf8().constData());
        return 1;
    }
    if (r.cancelled) return 1;
    if (!r.answered) {
        std::fprintf(stderr, "No reply from the scanner on %s.\n", end.port.c_str());
        return 1;
    }
    const int verify = reportVerify(g.verifyError, g.differences, g.unreadable);
    // A restore of an incomplete snapshot did not bring everything back (its note named what).
    return g.notRestored.isEmpty() ? verify : 1;
}

} // namespace qv::cli

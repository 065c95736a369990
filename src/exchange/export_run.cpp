/*
 * Carries one export from start to finish, tying the output file to the prompter's progress and
 * Cancel. start must succeed before step is called for each record; a false from step ends the
 * caller's loop, and finish then settles the outcome.
 */
#include "exchange/export_run.h"

#include <climits>

namespace qv::exchange {

ExportRun::ExportRun(core::Prompter& prompter, const QString& path) : prompter_(prompter), file_(path) {}

bool ExportRun::start(const QString& label, long count) {
    if (!file_.open()) {
        prompter_.message(file_.error(), core::Prompter::Icon::Error);
        return false;
    }
    prompter_.setProgressRange(0, int(std::min<long>(count, INT_MAX)));
    prompter_.setProgress(0);
    prompter_.showStatus(label);
    prompter_.processEvents();
    return true;
}

bool ExportRun::step() {
    if (position_ < INT_MAX) prompter_.setProgress(++position_);
    prompter_.processEvents();
    return !prompter_.cancelRequested() && !file_.failed();
}

ExportResult ExportRun::finish(long records, bool completed) {
    ExportResult r;
    r.records = records;
    // Checked before `completed`, because step also returns false on a write failure; the other
    // order would report a full disk as a cancelled export.
    if (file_.failed()) {
        file_.commit(); // drops the temporary file
        r.error = file_.error();
    } else if (!completed) {
        // The temporary file goes with `file_`; the target stays as it was.
        r.outcome = ExportResult::Outcome::Cancelled;
    } else if (file_.commit()) {
        r.outcome = ExportResult::Outcome::Written;
    } else {
        r.error = file_.error();
    }
    prompter_.hideStatus();
    if (!r.error.isEmpty()) prompter_.message(r.error, core::Prompter::Icon::Error);
    return r;
}

} // namespace qv::exchange

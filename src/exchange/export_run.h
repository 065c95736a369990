// What every export shares: the file, the status dialog with its progress and Cancel, and the
// outcome reported back to the caller.
#pragma once

#include "core/prompter.h"
#include "exchange/export_file.h"

#include <QString>

namespace qv::exchange {

struct ExportResult {
    enum class Outcome { Written, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    long records = 0; // lines or rows written
    QString error;
    bool written() const { return outcome == Outcome::Written; }
};

class ExportRun {
  public:
    ExportRun(core::Prompter& prompter, const QString& path);

    // Creates the temporary file and shows the status dialog with `label` and 0..count.
    bool start(const QString& label, long count);
    // One record done: progress, pending events, Cancel. False when the user cancelled or the file
    // could not be written.
    bool step();
    void setLabel(const QString& label) { prompter_.setStatusLine1(label); }
    void resetProgress() {
        position_ = 0;
        prompter_.setProgress(0);
    }
    ExportFile& file() { return file_; }
    // Puts the file in place when the walk completed and nothing failed; hides the status dialog;
    // a failure is shown.
    ExportResult finish(long records, bool completed);

  private:
    core::Prompter& prompter_;
    ExportFile file_;
    int position_ = 0;
};

} // namespace qv::exchange

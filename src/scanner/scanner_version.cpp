#include "scanner/scanner_version.h"

#include "scanner/scanner_link.h"

#include "core/prompter.h"

namespace qv::scanner {

bool scannerDiffersFromSetting(const QString& name, int model) {
    const ReportedModel* reported = reportedModel(name);
    return reported && reported->versionChecked && reported->model != model;
}

void showScannerVersion(ScannerLink& link) {
    link.OpenScannerPort();
    link.ReadScannerModel();
    if (scannerDiffersFromSetting(link.scannerModelName(), link.model()))
        link.prompter().message(QString::fromLatin1(kScannerMismatchText), core::Prompter::Icon::Warning);
    link.ShowVersionInfo();
    link.CloseScannerPort();
}

} // namespace qv::scanner

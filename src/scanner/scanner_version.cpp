#include "scanner/scanner_version.h"

#include "scanner/scanner_link.h"

#include "core/prompter.h"

namespace qv::scanner {

bool scannerDiffersFromSetting(const QString& name, int model) {
    if (name == QLatin1String("BC785D") || name == QLatin1String("BC796D") || name == QLatin1String("BC296D"))
        return model != BC250Family;
    if (name == QLatin1String("BC780XLT")) return model != BC780XLT;
    if (name == QLatin1String("BC245XLT")) return model != BC245XLT;
    if (name == QLatin1String("BC895XLT")) return model != BC895XLT;
    return false;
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

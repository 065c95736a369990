// The scanner settings: section "Scanner" of the settings store.
#include "scanner/scanner_link.h"

#include "core/settings_store.h"

namespace qv::scanner {

namespace {
const QString kSection = QStringLiteral("Scanner");
}

void ScannerLink::LoadScannerSettings() {
    if (!settings_) return;
    // The model comes first: the speed's default depends on it.
    const int stored = settings_->ReadInteger(kSection, QStringLiteral("Scanner"), BC780XLT);
    setModel(stored);
    const int defaultSpeed = isValidModel(stored) ? modelTraits(stored).defaultSpeed : 9600;
    speed_ = settings_->ReadInteger(kSection, QStringLiteral("Bits Per Second"), defaultSpeed);
    portName_ = settings_->ReadString(kSection, QStringLiteral("Com Port"), defaultPortName());
    alignment_ = settings_->ReadInteger(kSection, QStringLiteral("AlphaTag Alignment"), 0);
    timing_ = settings_->ReadBool(kSection, QStringLiteral("Standard Timing"), false) ? LinkTiming::Standard
                                                                                      : LinkTiming::Fast;
}

void ScannerLink::SaveScannerSettings() {
    if (!settings_) return;
    settings_->WriteInteger(kSection, QStringLiteral("Scanner"), model_);
    settings_->WriteString(kSection, QStringLiteral("Com Port"), portName_);
    settings_->WriteInteger(kSection, QStringLiteral("Bits Per Second"), speed_);
    settings_->WriteBool(kSection, QStringLiteral("Standard Timing"), timing_ == LinkTiming::Standard);
}

} // namespace qv::scanner

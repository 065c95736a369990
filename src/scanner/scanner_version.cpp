#include "scanner/scanner_version.h"

#include "scanner/scanner_link.h"

#include "core/prompter.h"

#include <QRegularExpression>

namespace qv::scanner {

bool scannerDiffersFromSetting(const QString& name, int model) {
    const ReportedModel* reported = reportedModel(name);
    return reported && reported->versionChecked && reported->model != model;
}

QString scannerMismatchText(const QString& name, int model) {
    return QString::fromLatin1(kScannerMismatchText) + QStringLiteral("\n\nThe scanner reports itself as ") +
           name + QStringLiteral("; the configuration is set to ") + configurationName(model) +
           QStringLiteral(". Choose the scanner's model under Scanner | Configuration.");
}

bool isIdentificationReply(const QString& reply) {
    static const QRegularExpression form(QStringLiteral("^SI [A-Z0-9-]+,[\\x20-\\x7e]*$"));
    return form.match(cutAtCR(reply)).hasMatch();
}

void showScannerVersion(ScannerLink& link) {
    link.OpenScannerPort();
    if (!link.isOpen()) return; // the opening said why
    link.ReadScannerModel();
    if (scannerDiffersFromSetting(link.scannerModelName(), link.model()))
        link.prompter().message(scannerMismatchText(link.scannerModelName(), link.model()),
                                core::Prompter::Icon::Warning);
    const VersionInfo info = link.ReadVersionInfo();
    if (info.version.isEmpty() && info.information.isEmpty())
        link.prompter().message(QString::fromLatin1(kScannerDidNotAnswerText), core::Prompter::Icon::Warning);
    else
        link.prompter().message(QStringLiteral("Radio Software Version: ") + info.version +
                                    QStringLiteral("\nScanner Information: ") + info.information,
                                core::Prompter::Icon::Information);
    link.CloseScannerPort();
}

} // namespace qv::scanner

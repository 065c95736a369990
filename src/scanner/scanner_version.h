// "Show Scanner Version...": identify the scanner, warn when it is not the configured model, and
// show its version.
#pragma once

#include <QString>

namespace qv::scanner {

class ScannerLink;

inline constexpr const char* kScannerMismatchText =
    "Scanner detected is different than setting in configuration.";

inline constexpr const char* kScannerDidNotAnswerText =
    "The scanner did not answer. Check the cable, the port and the connection rate under Scanner | "
    "Configuration.";

// The mismatch in full: the model the scanner reported and the one the configuration names.
QString scannerMismatchText(const QString& scannerModelName, int configuredModel);

// True when an identification reply (cut at its CR) has the form a scanner gives: "SI", a blank,
// the model name, a comma and the rest in printable characters.
bool isIdentificationReply(const QString& reply);

// True when the scanner's reported model name contradicts the configured model. Names the rule does
// not know (the Pro-2052, an empty name) never do.
bool scannerDiffersFromSetting(const QString& scannerModelName, int configuredModel);

// The whole menu command: open, identify, compare, show the version, close. The main window's
// ShowScannerVersionClick calls this.
void showScannerVersion(ScannerLink& link);

} // namespace qv::scanner

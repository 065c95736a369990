// What a read-back found: one row per item whose value in the scanner is not the one written.
#pragma once

#include <QString>

#include <vector>

namespace qv::snapshots {

struct Difference {
    QString where; // "12" (a channel), "Bank B", "B3" (scan list B slot 3), "Type"...
    QString field;
    QString meant;
    QString scannerHas;
    bool operator==(const Difference&) const = default;
};
using Differences = std::vector<Difference>;

inline const char* const kDifferenceHeader[] = {"Channel or slot", "Field", "Meant", "Scanner has"};

// One tab-separated line (no line end); tabs and line breaks inside values become blanks.
QString differenceLine(const Difference& d);
// The rows as comma-delimited text with a header line, CR LF line ends; values holding a comma,
// quote or line break are quoted.
QString differencesCsv(const Differences& rows);
// Writes the CSV to `path` through a temporary file, so a failed write leaves any old file whole.
bool saveDifferencesCsv(const QString& path, const Differences& rows, QString* error);

} // namespace qv::snapshots

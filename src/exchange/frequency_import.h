// Frequency import: appends frequency records from a DBF table (fields matched by name), a
// delimited text file (fields by position) or a frequency list of the decoder program trunker.
#pragma once

#include "core/prompter.h"

#include <QString>
#include <QStringList>
#include <array>
#include <string_view>

namespace qv::engine {
class Table;
}

namespace qv::exchange {

enum FrequencyImportField {
    FISystem,
    FIFrequency,
    FIChannel,
    FICallSign,
    FINotes,
    FILocation,
    FrequencyFieldCount
};
// "System", "Frequency", "Channel", "CallSign", "Notes", "Location".
const std::array<const char*, FrequencyFieldCount>& frequencyImportFields();
int frequencyImportFieldByName(const QString& name);

enum class FrequencySource { Dbf, Trunker31, Text };

// A line of a trunker frequency list: "c" first, "d" second or "v" third.
bool isFrequencyLine(std::string_view line);

struct FrequencyImportPreview {
    bool read = false; // false: error says why
    QString error;
    FrequencySource source = FrequencySource::Text;
    int firstFrequencyLine = 0; // trunker lists: 2 or 4
    char delimiter = ',';
    QStringList items; // the source's fields, or the single item "Trunker31 File"
    bool listEnabled = false;
    // DBF tables: the positions of the fields whose names match (empty where none matches).
    std::array<QString, FrequencyFieldCount> positions;
};
FrequencyImportPreview previewFrequencySource(const QString& path);

struct FrequencyImportOptions {
    std::array<QString, FrequencyFieldCount> positions; // as typed; empty: no position
    QString system, callSign, location;                 // used when their field has no position
    QString minText = "850.0000", maxText = "999.9999"; // frequencies outside are left out
    bool avoidDuplicates = true;                        // a frequency equal to the one before is left out
};

struct FrequencyImportResult {
    long posted = 0;
    bool failed = false;
    QString error; // shown to the user already
};

// `frequencies` carries the frequencies table's record rules. A text file or DBF table keeps only
// frequencies inside the limits that are none of the five mutual-aid frequencies (and, with Avoid
// Duplicates, differ from the one before); a trunker list keeps every line.
FrequencyImportResult ImportFrequencies(engine::Table& frequencies, const QString& path,
                                        const FrequencyImportPreview& preview,
                                        const FrequencyImportOptions& options, core::Prompter& prompter);

} // namespace qv::exchange

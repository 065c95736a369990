// Frequency import: appends frequency records from a DBF table (fields matched by name), a
// delimited text file (fields by position) or a frequency list of the decoder program trunker.
#pragma once

#include "core/prompter.h"
#include "exchange/import_values.h"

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
    bool header = false; // text files: the first row names the columns
    QStringList items;   // the source's fields, or the single item "Trunker31 File"
    bool listEnabled = false;
    // DBF tables: the positions of the fields whose names match (empty where none matches).
    std::array<QString, FrequencyFieldCount> positions;
};
FrequencyImportPreview previewFrequencySource(const QString& path,
                                              TextEncoding encoding = TextEncoding::Detect);

struct FrequencyImportOptions {
    std::array<QString, FrequencyFieldCount> positions; // as typed; empty: no position
    QString system, callSign, location;                 // used when their field has no position
    QString minText = "850.0000", maxText = "999.9999"; // frequencies outside are left out
    bool avoidDuplicates = true;                        // a frequency equal to the one before is left out
    // The frequency CSV of the large online radio databases, its columns named in its header row
    // ("Frequency" or "Frequency Output", "Alpha Tag", "Description", ...).
    bool onlinePreset = false;
    ImportRunOptions run;
};

// The columns of an online database's frequency list, in the spellings they come in.
const QStringList& onlineFrequencySpellings();
const QStringList& onlineToneSpellings();

struct FrequencyImportResult {
    ImportTally tally;
    long posted = 0;     // records added or updated
    bool failed = false; // nothing was changed
    QString error;       // shown to the user already
};

// `frequencies` carries the frequencies table's record rules. A text file or DBF table keeps only
// frequencies inside the limits that are none of the five mutual-aid frequencies (and, with Avoid
// Duplicates, differ from the one before); a trunker list keeps every line. A System and
// Frequency stored already is a duplicate: skipped and counted, or replaced with run.update. Every
// row is checked first; a refused row adds nothing unless run.keepGoing.
FrequencyImportResult ImportFrequencies(engine::Table& frequencies, const QString& path,
                                        const FrequencyImportPreview& preview,
                                        const FrequencyImportOptions& options, core::Prompter& prompter);

} // namespace qv::exchange

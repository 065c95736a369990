// Conventional channels appended from a comma-delimited text file: each bank-file field is taken
// from a column position of the line or from a constant, and every line becomes one new row
// through the record rules.
#pragma once

#include "exchange/import_values.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace qv::core {
class Prompter;
}
namespace qv::engine {
class Table;
}

namespace qv::channels {

// The fields a position can be given for, in the dialog's order (Edit1 .. Edit16).
enum ImportField {
    ImportChannel,
    ImportFrequency,
    ImportMode,
    ImportTone,
    ImportTrunked,
    ImportUser,
    ImportClass,
    ImportService,
    ImportAlphaTag,
    ImportLockOut,
    ImportDelay,
    ImportStepSize,
    ImportRecord,
    ImportBeepAlert,
    ImportAttenuate,
    ImportCustomLog,
    kImportFieldCount
};
const char* importFieldName(ImportField f); // the bank-file field ("ChannelLO" for ImportLockOut)

// Field k (from 1) of a line: the text between the (k-1)-th and k-th comma; a text longer than two
// characters that holds a double quote loses its first and last characters; then cut to `width`.
// A position of 0 or past the last field gives an empty text.
QByteArray splitField(const QByteArray& line, int k, int width = 255);
// The "Fields in Text File" entries of a first line: each field cut to 10 characters, an empty one
// shown as its position and " Blank".
QStringList headerFieldEntries(const QByteArray& firstLine);
// "Y" or "T" in either case at the start is True.
bool importLogical(const QByteArray& field);

struct TextImportOptions {
    std::array<int, kImportFieldCount> positions{}; // 0: no position
    // Column names of the file's header row; a name given here wins over the position.
    std::array<QString, kImportFieldCount> columns;
    // The frequency CSV of the large online radio databases, read by its header's column names
    // into conventional channels: frequency, tone, alpha tag, mode, description, tag.
    bool onlinePreset = false;
    exchange::ImportRunOptions run;
    bool skipHeader = false;
    int startingNumber = 1; // Channel numbers when it has no position
    QString user, cls;      // constants when User or Class have no position
    bool trunked = false, lockout = false, delay = false, record = false, beepAlert = false,
         attenuate = false, customLogic = false;
};

struct TextImportResult {
    bool ran = false;       // false: the file was refused or nothing was changed (error says why)
    bool cancelled = false; // nothing was added
    int rows = 0;           // rows added or updated
    QStringList skipped;    // "Line 4, Channel: 'abc' is not a whole number" (also in tally.refused)
    exchange::ImportTally tally;
    QString error;
};

// A tone as online lists write it: empty or "CSQ" is no tone (0), "127.3", "127.3 PL", "PL 127.3",
// "D023N", "023 DPL" give the tone value the Tone field stores. None for anything else.
std::optional<double> toneValueFromText(const QString& text);
// FM, NFM, AM, WFM from the spellings online lists use ("FMN", "FM Narrow", "NBFM", ...).
QString modeFromText(const QString& text);

// Checks every row, then appends them; panel 0 and 1 texts go to `status`. A refused row (a
// Channel, Frequency, Tone or Step Size that is no number, text too long or not storable) makes
// the import add nothing, unless options.run.keepGoing passes it over (named in `skipped`). A row
// whose Channel the bank holds already is skipped and counted, or replaces it with run.update.
TextImportResult importTextFile(engine::Table& table, const QString& path, const TextImportOptions& options,
                                core::Prompter& prompter,
                                const std::function<void(int panel, const QString&)>& status = {});

} // namespace qv::channels

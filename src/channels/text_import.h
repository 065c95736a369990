// Conventional channels appended from a comma-delimited text file: each bank-file field is taken
// from a column position of the line or from a constant, and every line becomes one new row
// through the record rules.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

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
    bool skipHeader = false;
    int startingNumber = 1; // Channel numbers when it has no position
    QString user, cls;      // constants when User or Class have no position
    bool trunked = false, lockout = false, delay = false, record = false, beepAlert = false,
         attenuate = false, customLogic = false;
};

struct TextImportResult {
    bool ran = false;
    bool cancelled = false;
    int rows = 0;
    QStringList skipped; // "Line 4: Channel "abc" is not a number; the line was not imported."
};

// Appends the rows; panel 0 and 1 texts go to `status`. A line whose Channel, Frequency, Tone or
// Step Size is not a number is passed over and named in the result; the import goes on.
TextImportResult importTextFile(engine::Table& table, const QString& path, const TextImportOptions& options,
                                core::Prompter& prompter,
                                const std::function<void(int panel, const QString&)>& status = {});

} // namespace qv::channels

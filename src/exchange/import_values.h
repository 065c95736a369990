// What the imports share between reading a row and storing it: columns found by position or by
// header name, each value checked against the field it goes to (control characters, characters
// the table cannot hold, length), and the tally an import reports.
#pragma once

#include "exchange/delimited_text.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::exchange {

// A row's value refused: the message names the line, the field and the value.
struct RowRefusal {
    QString text;
};

// "Line 2, Channel: '' is not a whole number".
QString rowMessage(long line, const QString& field, const QString& value, const QString& why);

// How a value that is too long for its field is treated.
struct TextLimits {
    bool truncate = false; // cut it and count it, instead of refusing the row
    long* cut = nullptr;   // counts the values cut
};

// `value` as table bytes for a field of `width` characters: refused (RowRefusal) when it holds a
// control character (line breaks and tabs only where `multiLine`), a character Windows-1252 has
// not, or more characters than the field holds (unless cut by `limits`).
std::string tableValue(const QString& value, const char* field, int width, long line,
                       const TextLimits& limits, bool multiLine = false);

// A position box or --map entry: a number from 1, or a column name found in `header`. Zero for
// an empty entry. Refused with a message when the entry is neither.
int resolveColumn(const QString& entry, const QStringList& header, const QString& field, QString* error);
bool isColumnName(const QString& entry); // not empty and not a number

// A first row that names at least two of `known` (ignoring case and blanks around) is a header.
bool looksLikeHeader(const QStringList& row, const QStringList& known);
int columnNamed(const QStringList& header, const QStringList& spellings); // position from 1, or 0

// Field `position` (from 1) of a row; empty past its end.
inline QString cell(const QStringList& fields, int position) {
    return position >= 1 && position <= fields.size() ? fields[position - 1] : QString();
}

// What the options of every import share.
struct ImportRunOptions {
    TextEncoding encoding = TextEncoding::Detect;
    bool dryRun = false;    // read and check everything, change nothing
    bool keepGoing = false; // skip refused rows instead of adding nothing
    bool update = false;    // a duplicate replaces the stored row instead of being skipped
    bool truncate = false;  // over-long text is cut and counted instead of refused
    // Called once, just before the first change is written; false stops the import unchanged
    // (the copy that makes the change undoable could not be kept).
    std::function<bool(QString* error)> beforeChange;
};

struct ImportTally {
    long added = 0, updated = 0, duplicates = 0, cut = 0, leftOut = 0;
    QStringList refused; // one message per refused row
    bool headerUsed = false;
    // Lines of a summary for the user: what was (or, in a dry run, would be) added, skipped,
    // refused and cut.
    QStringList summary(bool dryRun) const;
};

} // namespace qv::exchange

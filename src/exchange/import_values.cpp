/*
 * Turns imported text into bytes a table field can hold, finds the columns an import reads, and
 * words its messages and summary. Columns count from 1, with 0 for no column and -1 for a refused
 * entry. A bad value leaves tableValue as a thrown RowRefusal, whereas a bad column entry comes
 * back as a return code with its message in an optional pointer.
 */
#include "exchange/import_values.h"

#include "core/table_text_check.h"
#include "core/text_codec.h"

namespace qv::exchange {

// The three texts go in through one arg call, so a %1 inside an imported value is printed as it
// stands and not taken for a place to fill.
QString rowMessage(long line, const QString& field, const QString& value, const QString& why) {
    return QString("Line %1, %2: '%3' %4").arg(line).arg(field, value, why);
}

namespace {

bool controlCharacter(QChar c, bool multiLine) {
    const char16_t u = c.unicode();
    if (multiLine && (u == '\n' || u == '\r' || u == '\t')) return false;
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F);
}

// Puts U+FFFD in place of control characters, so that a line feed in a refused value does not
// break up the message.
QString shown(const QString& value) {
    QString out;
    for (QChar c : value)
        out += c.unicode() < 0x20 || c.unicode() == 0x7F ? QChar(0xFFFD) : c;
    return out;
}

QString hex(uint codePoint) {
    return QString("%1").arg(codePoint, 4, 16, QChar('0')).toUpper();
}

} // namespace

std::string tableValue(const QString& value, const char* field, int width, long line,
                       const TextLimits& limits, bool multiLine) {
    for (QChar c : value)
        if (controlCharacter(c, multiLine))
            throw RowRefusal{rowMessage(line, field, shown(value),
                                        QString("holds the control character U+%1").arg(hex(c.unicode())))};
    if (const QString bad = core::firstUnstorableCharacter(value); !bad.isEmpty())
        throw RowRefusal{rowMessage(line, field, value,
                                    QString("holds \"%1\" (U+%2), which the table cannot store: it keeps "
                                            "only Windows-1252 characters")
                                        .arg(bad, hex(uint(bad.toUcs4().value(0)))))};
    // Windows-1252 takes one byte per character, so from here the byte count is the character
    // count that width limits. A width of 0 or less means no length check.
    std::string bytes = core::toTable(value);
    if (width > 0 && bytes.size() > size_t(width)) {
        // Blanks at the end are not kept by the table anyway.
        size_t end = bytes.find_last_not_of(' ');
        // With width 5, "ABCDE" and two blanks gives end 5 and is shortened silently; "ABCDEFG"
        // gives 7 and is refused or counted as cut. Blanks alone give 0 and so always fit.
        end = end == std::string::npos ? 0 : end + 1;
        if (end > size_t(width)) {
            if (!limits.truncate)
                throw RowRefusal{
                    rowMessage(line, field, value,
                               QString("is %1 characters long; the field holds %2").arg(end).arg(width))};
            if (limits.cut) ++*limits.cut;
        }
        bytes.resize(size_t(width));
    }
    return bytes;
}

bool isColumnName(const QString& entry) {
    bool number = false;
    entry.trimmed().toInt(&number);
    return !entry.trimmed().isEmpty() && !number;
}

int columnNamed(const QStringList& header, const QStringList& spellings) {
    for (int i = 0; i < header.size(); ++i)
        for (const QString& s : spellings)
            if (header[i].trimmed().compare(s, Qt::CaseInsensitive) == 0) return i + 1;
    return 0;
}

int resolveColumn(const QString& entry, const QStringList& header, const QString& field, QString* error) {
    const QString e = entry.trimmed();
    if (e.isEmpty()) return 0;
    bool number = false;
    const int position = e.toInt(&number);
    // A number is always taken as a position, even if a header cell holds the same digits. It is
    // not compared with the header's length; cell() gives an empty value past a row's end.
    if (number) {
        if (position >= 1 && position <= 99) return position;
        if (error) *error = QString("The position of %1 must be 1 to 99, not %2.").arg(field, e);
        return -1;
    }
    if (const int found = columnNamed(header, {e})) return found;
    if (error) {
        QStringList names;
        for (const QString& h : header)
            names << "'" + h.trimmed() + "'";
        *error =
            header.isEmpty()
                ? QString("%1 is mapped to the column '%2', but the file has no header row.").arg(field, e)
                : QString("%1 is mapped to the column '%2', which the file's header row does not "
                          "name (it names %3).")
                      .arg(field, e, names.join(", "));
    }
    return -1;
}

bool looksLikeHeader(const QStringList& row, const QStringList& known) {
    int named = 0;
    for (const QString& c : row)
        if (columnNamed({c}, known)) ++named;
    return named >= 2;
}

QStringList ImportTally::summary(bool dryRun) const {
    QStringList out;
    const QString would = dryRun ? "would be " : "";
    out << QString("%1 %2added").arg(added).arg(would);
    if (updated) out << QString("%1 %2updated").arg(updated).arg(would);
    // One duplicate in a dry run reads "1 duplicate would be skipped", three in a real run "3
    // duplicates skipped".
    if (duplicates)
        out << QString("%1 duplicate%2 %3skipped").arg(duplicates).arg(duplicates == 1 ? "" : "s").arg(would);
    if (leftOut) out << QString("%1 %2left out by the import's limits").arg(leftOut).arg(would);
    if (!refused.isEmpty()) out << QString("%1 refused").arg(refused.size());
    if (cut) out << QString("%1 value%2 %3cut to fit").arg(cut).arg(cut == 1 ? "" : "s").arg(would);
    return out;
}

} // namespace qv::exchange

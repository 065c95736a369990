/*
 * Turns the bytes of a text file into rows of fields, or into an error message with no rows.
 * parseDelimitedText first settles the encoding on the raw bytes, refusing what cannot be text,
 * then decodes everything at once and takes the delimiter from the options or the first line.
 * After that it walks the text with one position and one line counter, which plainRow or quotedRow
 * advance past each row. readDelimitedText adds loading the file and reporting open and read
 * errors.
 */
#include "exchange/delimited_text.h"

#include "core/text_codec.h"
#include "exchange/split_field.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace qv::exchange {

// `encoding` is left untouched when the name is not known. There is no name for Detect, so asking
// for it by name returns false.
bool encodingByName(const QString& name, TextEncoding& encoding) {
    const QString n = name.trimmed().toLower();
    if (n == "utf-8" || n == "utf8") {
        encoding = TextEncoding::Utf8;
        return true;
    }
    if (n == "cp1252" || n == "windows-1252") {
        encoding = TextEncoding::Cp1252;
        return true;
    }
    return false;
}

const char* encodingName(TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? "UTF-8" : "Windows-1252";
}

namespace {

// The offset of the first byte that breaks UTF-8, or -1 when all of it is UTF-8.
qsizetype firstNonUtf8(const QByteArray& b) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // `more` is the number of continuation bytes and `min` the lowest code point that needs
        // this length. E0 80 80 decodes to 0, below 0x800, and is refused as overlong. C0, C1 and
        // F5 upward cannot start a valid sequence.
        int more = 0;
        unsigned min = 0;
        if (c >= 0xC2 && c <= 0xDF)
            more = 1, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3, min = 0x10000;
        else
            return i;
        if (i + more >= n) return i; // cut off at the end of the file
        // Keeps the payload bits of the lead byte. For C3 A9, 0x3F >> 1 is 0x1F, so C3 gives 3,
        // and 3 << 6 | 0x29 is 0xE9.
        unsigned cp = c & (0x3F >> more);
        for (int k = 1; k <= more; ++k) {
            const unsigned d = p[i + k];
            if ((d & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += more + 1;
    }
    return -1;
}

// The five bytes Windows-1252 leaves without a character.
bool undefinedIn1252(unsigned char c) {
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Counts LF, CR LF and a lone CR as one break each; in CR LF only the LF counts. The row readers
// count the same way, so line numbers in refusals and in rows agree.
long lineAt(const QByteArray& b, qsizetype offset) {
    long line = 1;
    for (qsizetype i = 0; i < offset && i < b.size(); ++i)
        if (b[i] == '\n' || (b[i] == '\r' && (i + 1 >= b.size() || b[i + 1] != '\n'))) ++line;
    return line;
}

QString refusal(long line, const QString& why) {
    return QString("Line %1: %2").arg(line).arg(why);
}

// Fields of one row. `at` is at the row's first character and ends after its line end.
void plainRow(const QString& text, qsizetype& at, QChar delimiter, bool keepQuotes, QStringList& fields,
              long& lines) {
    const qsizetype n = text.size();
    qsizetype end = at;
    while (end < n && text[end] != '\n' && text[end] != '\r')
        ++end;
    qsizetype start = at;
    for (;;) {
        qsizetype d = start;
        while (d < end && text[d] != delimiter)
            ++d;
        QString f = text.mid(start, d - start);
        // The old rule of these files: a field of more than two characters holding a quote
        // loses its first and last character.
        if (!keepQuotes && f.size() > 2 && f.contains('"')) f = f.mid(1, f.size() - 2);
        fields << f;
        // The test comes after the field is stored, so a delimiter at the end of the row still
        // yields a last, empty field.
        if (d >= end) break;
        start = d + 1;
    }
    at = end;
    if (at < n && text[at] == '\r') ++at;
    if (at < n && text[at] == '\n') ++at;
    ++lines;
}

// RFC 4180: a value in double quotes may hold delimiters, line breaks and doubled quotes. Text
// after a closing quote up to the delimiter is kept, as spreadsheets do.
void quotedRow(const QString& text, qsizetype& at, QChar delimiter, QStringList& fields, long& lines) {
    const qsizetype n = text.size();
    QString f;
    bool inQuotes = false, wasQuoted = false;
    // The input "a,""b""",c gives the fields a,"b" and c. A quote opens a quoted value only as its
    // first character, so 5" pipe keeps its quote. An unclosed quote runs to the end of the text,
    // taking later lines into the same field.
    for (; at < n; ++at) {
        const QChar c = text[at];
        if (inQuotes) {
            if (c == '"') {
                if (at + 1 < n && text[at + 1] == '"') {
                    f += '"';
                    ++at;
                } else {
                    inQuotes = false;
                }
            } else {
                // A break inside quotes stays in the value but still counts as a line, so later
                // rows keep their true line numbers.
                if (c == '\n' || (c == '\r' && (at + 1 >= n || text[at + 1] != '\n'))) ++lines;
                f += c;
            }
        } else if (c == '"' && f.isEmpty() && !wasQuoted) {
            inQuotes = wasQuoted = true;
        } else if (c == delimiter) {
            fields << f;
            f.clear();
            wasQuoted = false;
        } else if (c == '\r' || c == '\n') {
            break;
        } else {
            f += c;
        }
    }
    fields << f;
    if (at < n && text[at] == '\r') ++at;
    if (at < n && text[at] == '\n') ++at;
    ++lines;
}

} // namespace

DelimitedText parseDelimitedText(const QByteArray& raw, const DelimitedReadOptions& o) {
    DelimitedText d;
    QByteArray bytes = raw;
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom) bytes.remove(0, 3);
    // Tested before the NUL search, since UTF-16 text of plain letters is full of NUL bytes and
    // would get the less helpful message.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        d.error = "The file is UTF-16 text, which the import does not read: save it as UTF-8 and "
                  "import it again.";
        return d;
    }
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        d.error = refusal(lineAt(bytes, nul), "the file holds NUL bytes, so it is not a text file; "
                                              "nothing was imported.");
        return d;
    }
    const qsizetype badUtf8 = firstNonUtf8(bytes);
    TextEncoding e = o.encoding;
    if (e == TextEncoding::Detect) {
        const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return !(c & 0x80); });
        // Pure ASCII reads the same in both encodings and is reported as Cp1252. Without a mark,
        // detection picks Utf8 only when some byte is above 0x7F and all the bytes are well
        // formed.
        e = bom || (badUtf8 < 0 && !ascii) ? TextEncoding::Utf8 : TextEncoding::Cp1252;
    }
    if (e == TextEncoding::Utf8 && badUtf8 >= 0) {
        d.error =
            refusal(lineAt(bytes, badUtf8), o.encoding == TextEncoding::Utf8
                                                ? "the file is not UTF-8 text (try --encoding cp1252)."
                                                : "the file starts with a UTF-8 mark but is not UTF-8 text.");
        return d;
    }
    if (e == TextEncoding::Cp1252) {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (undefinedIn1252(static_cast<unsigned char>(bytes[i]))) {
                d.error = refusal(lineAt(bytes, i),
                                  QString("byte %1 is neither UTF-8 nor Windows-1252 text, so the "
                                          "file is not a text file; nothing was imported.")
                                      .arg(QString::number(static_cast<unsigned char>(bytes[i]), 16)
                                               .toUpper()
                                               .prepend("0x")));
                return d;
            }
    }
    d.encoding = e;
    const QString text = e == TextEncoding::Utf8 ? QString::fromUtf8(bytes)
                                                 : core::fromTable({bytes.constData(), size_t(bytes.size())});

    qsizetype firstEnd = bytes.indexOf('\n');
    if (const qsizetype cr = bytes.indexOf('\r'); cr >= 0 && (firstEnd < 0 || cr < firstEnd)) firstEnd = cr;
    const QByteArray first = bytes.left(firstEnd < 0 ? bytes.size() : firstEnd);
    d.delimiter = o.delimiter ? o.delimiter : chooseDelimiter({first.constData(), size_t(first.size())});
    d.quoted = d.delimiter == ',' && !o.plainSplit;

    long line = 1;
    for (qsizetype at = 0; at < text.size();) {
        if (text[at] == '\r' || text[at] == '\n') { // a blank line holds no row
            if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
            ++at;
            ++line;
            continue;
        }
        TextRow row;
        row.line = line;
        if (d.quoted)
            quotedRow(text, at, QChar(d.delimiter), row.fields, line);
        else
            plainRow(text, at, QChar(d.delimiter), o.keepQuotes, row.fields, line);
        d.rows.push_back(std::move(row));
    }
    return d;
}

DelimitedText readDelimitedText(const QString& path, const DelimitedReadOptions& options) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        DelimitedText d;
        d.error = QString("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return d;
    }
    const QByteArray bytes = file.readAll();
    // readAll has no error return of its own, so a read that broke off partway would otherwise be
    // parsed as if it were the whole file.
    if (file.error() != QFileDevice::NoError) {
        DelimitedText d;
        d.error = QString("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return d;
    }
    return parseDelimitedText(bytes, options);
}

} // namespace qv::exchange

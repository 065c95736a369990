// Delimited text as every import reads it: the encoding found (or named), rows cut into fields
// (quoted values read as RFC 4180 when the delimiter is a comma), and each row's line number so
// that a message can say where a value came from.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace qv::exchange {

enum class TextEncoding { Detect, Utf8, Cp1252 };
// "utf-8" or "cp1252" (also "utf8", "windows-1252"); false for anything else.
bool encodingByName(const QString& name, TextEncoding& encoding);
const char* encodingName(TextEncoding encoding); // "UTF-8", "Windows-1252"

struct TextRow {
    long line = 0; // the line the row starts on, from 1
    QStringList fields;
};

struct DelimitedReadOptions {
    TextEncoding encoding = TextEncoding::Detect;
    // 0: a tab, unless the first line holds no tab but a comma. Otherwise this delimiter.
    char delimiter = 0;
    // Split at every delimiter and only strip the quotes around a field, never read RFC 4180
    // quoting: group files are written that way, with commas inside their quoted names.
    bool plainSplit = false;
    // With plainSplit: fields as they stand, quotes and all (the group-file reader takes its own).
    bool keepQuotes = false;
};

struct DelimitedText {
    QString error; // the file was refused (not text, not in the encoding named): nothing read
    TextEncoding encoding = TextEncoding::Cp1252;
    char delimiter = '\t';
    bool quoted = false; // read as RFC 4180
    std::vector<TextRow> rows;
    bool ok() const { return error.isEmpty(); }
};

// Reads a whole file. Blank lines hold no row. A file with NUL bytes, or with bytes that are
// neither UTF-8 nor Windows-1252, is refused with a message naming the line.
DelimitedText readDelimitedText(const QString& path, const DelimitedReadOptions& options = {});
DelimitedText parseDelimitedText(const QByteArray& bytes, const DelimitedReadOptions& options = {});

} // namespace qv::exchange

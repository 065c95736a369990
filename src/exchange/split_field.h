// Delimited text as the imports read it: lines of 8-bit text, a delimiter chosen from the first
// line, and numbered fields cut out of a line.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace qv::exchange {

// A tab, unless `firstLine` holds no tab but at least one comma.
char chooseDelimiter(std::string_view firstLine);

// Field `position` (from 1) of `line`: the text between the (position-1)th and the position-th
// delimiter, empty beyond the last field. A field of more than two characters that holds a double
// quote anywhere loses its first and last character. Then cut to `longest` characters.
std::string SplitField(std::string_view line, char delimiter, int position, int longest);

// The items of a field list: each field of `line`, its first 10 characters, an empty one as its
// position followed by " Blank".
QStringList fieldListItems(std::string_view line, char delimiter);

// A position box: empty means no position; otherwise a whole number from 1. None (with the
// standard conversion message in `error`) when the text is no whole number.
std::optional<int> readPosition(const QString& box, QString* error);
// The standard conversion message for a text that is no whole number.
QString notAnInteger(std::string_view text);

// Reads a file line by line. A line ends at CR LF, LF or CR; a last line without a line end still
// counts, and a file that ends in two line ends has an empty last line. Bytes are kept as they are.
class LineReader {
  public:
    explicit LineReader(const QString& path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    QString error() const { return error_; }
    // False at the end of the file or on a read error (error() then says why).
    bool next(std::string& line);
    long lineNumber() const { return number_; }

  private:
    std::FILE* file_ = nullptr;
    QString path_, error_;
    long number_ = 0;
};

} // namespace qv::exchange

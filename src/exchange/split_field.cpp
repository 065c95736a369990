/*
 * Cuts delimited text into fields for the imports and reads a file line by line as raw bytes. The
 * field functions scan from the start of the line and take every delimiter as a boundary, even one
 * inside quotes. LineReader owns its open file, and keeps its line count and last error between
 * calls of next.
 */
#include "exchange/split_field.h"

#include "core/text_codec.h"
#include "tools/talkgroup_id.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace qv::exchange {

char chooseDelimiter(std::string_view firstLine) {
    if (firstLine.find('\t') == std::string_view::npos && firstLine.find(',') != std::string_view::npos)
        return ',';
    return '\t';
}

std::string SplitField(std::string_view line, char delimiter, int position, int longest) {
    if (position < 1) return {};
    size_t start = 0;
    for (int i = 1; i < position; ++i) {
        const size_t d = line.find(delimiter, start);
        if (d == std::string_view::npos) return {};
        start = d + 1;
    }
    // With a comma, position 2 of "A,B,C" starts at offset 2 and ends before offset 3, giving B.
    const size_t end = line.find(delimiter, start);
    std::string field(
        line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    // Quotes go before the cut, so `longest` counts the text inside them: "Engine" cut to 3 gives
    // Eng. A negative `longest` sets no limit.
    if (field.size() > 2 && field.find('"') != std::string::npos) field = field.substr(1, field.size() - 2);
    if (longest >= 0 && field.size() > size_t(longest)) field.resize(size_t(longest));
    return field;
}

QStringList fieldListItems(std::string_view line, char delimiter) {
    QStringList items;
    int position = 1;
    size_t start = 0;
    for (;;) {
        const size_t end = line.find(delimiter, start);
        const std::string_view field =
            line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A line of A, nothing and C gives the items A, 2 Blank and C; an empty line still gives 1
        // Blank.
        items << (field.empty() ? QString("%1 Blank").arg(position) : core::fromTable(field.substr(0, 10)));
        if (end == std::string_view::npos) break;
        start = end + 1;
        ++position;
    }
    return items;
}

QString notAnInteger(std::string_view text) {
    return QString("'%1' is not a valid integer value").arg(core::fromTable(text));
}

std::optional<int> readPosition(const QString& box, QString* error) {
    // 0 is a valid answer here, for which SplitField returns an empty field; only nullopt means an
    // error.
    if (box.isEmpty()) return 0;
    const auto v = tools::readWholeInteger(box.toStdString());
    if (!v) {
        if (error) *error = notAnInteger(box.toStdString());
        return std::nullopt;
    }
    return *v;
}

LineReader::LineReader(const QString& path) : path_(path) {
    // Binary mode keeps the C library from translating line ends, which next tells apart itself.
    file_ = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file_)
        error_ = QString("Cannot open %1: %2").arg(QDir::toNativeSeparators(path), std::strerror(errno));
}

LineReader::~LineReader() {
    if (file_) std::fclose(file_);
}

bool LineReader::next(std::string& line) {
    line.clear();
    if (!file_) return false;
    int c = std::getc(file_);
    // No byte at all means no further line, so a final line end does not produce an extra empty
    // one.
    if (c == EOF) {
        if (std::ferror(file_))
            error_ = QString("Cannot read %1: %2").arg(QDir::toNativeSeparators(path_), std::strerror(errno));
        return false;
    }
    for (; c != EOF; c = std::getc(file_)) {
        if (c == '\r' || c == '\n') {
            if (c == '\r') {
                const int n = std::getc(file_);
                // A lone CR ended the line, so this byte already belongs to the next one and is
                // put back.
                if (n != '\n' && n != EOF) std::ungetc(n, file_);
            }
            ++number_;
            return true;
        }
        line.push_back(char(c));
    }
    if (std::ferror(file_)) {
        error_ = QString("Cannot read %1: %2").arg(QDir::toNativeSeparators(path_), std::strerror(errno));
        return false;
    }
    ++number_;
    return true;
}

} // namespace qv::exchange

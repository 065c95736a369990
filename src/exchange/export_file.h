// The file an export writes. Everything goes to a temporary file in the target's folder, which
// replaces the target only when the export has completed: a failed or cancelled export leaves an
// earlier file of the same name as it was (or no file at all).
#pragma once

#include <QSaveFile>
#include <QString>
#include <string>
#include <string_view>

namespace qv::exchange {

class ExportFile {
  public:
    explicit ExportFile(const QString& path);
    ~ExportFile(); // without commit(), the temporary file is removed

    // False, with error() set, when the temporary file cannot be created.
    bool open();
    void write(std::string_view bytes) {
        buffer_.append(bytes);
        if (buffer_.size() >= kChunk) flush();
    }
    void line(std::string_view bytes) {
        write(bytes);
        write("\r\n");
    }
    std::string& buffer() { return buffer_; } // for appending pieces in place; call written() after
    void written() {
        if (buffer_.size() >= kChunk) flush();
    }
    // Writes what is left and puts the file in the target's place.
    bool commit();
    // A message naming the file and the cause, for the user.
    QString error() const { return error_; }
    bool failed() const { return !error_.isEmpty(); }

  private:
    static constexpr size_t kChunk = 256 * 1024;
    void flush();

    QString path_;
    QSaveFile file_;
    std::string buffer_;
    QString error_;
};

} // namespace qv::exchange

#include "exchange/export_file.h"

#include <QDir>

namespace qv::exchange {

ExportFile::ExportFile(const QString& path) : path_(path), file_(path) {
    buffer_.reserve(kChunk + 4096);
}

ExportFile::~ExportFile() {
    if (file_.isOpen()) file_.cancelWriting();
}

bool ExportFile::open() {
    // No direct-write fallback: a folder where no temporary file can be made is reported instead
    // of writing over the target in place.
    file_.setDirectWriteFallback(false);
    // Unbuffered: this class gathers its own blocks, and a write the disk refuses must fail here.
    // Qt's own buffer would be written when the file closes, where QSaveFile drops the error and
    // puts an empty file in place.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error_ = QString("Cannot create %1: %2").arg(QDir::toNativeSeparators(path_), file_.errorString());
        return false;
    }
    return true;
}

void ExportFile::flush() {
    if (buffer_.empty() || failed()) {
        buffer_.clear();
        return;
    }
    if (file_.write(buffer_.data(), qint64(buffer_.size())) != qint64(buffer_.size()))
        error_ = QString("Cannot write %1: %2").arg(QDir::toNativeSeparators(path_), file_.errorString());
    buffer_.clear();
}

bool ExportFile::commit() {
    flush();
    if (!failed() && !file_.flush())
        error_ = QString("Cannot write %1: %2").arg(QDir::toNativeSeparators(path_), file_.errorString());
    if (failed()) {
        file_.cancelWriting();
        file_.commit();
        return false;
    }
    if (!file_.commit()) {
        error_ = QString("Cannot write %1: %2").arg(QDir::toNativeSeparators(path_), file_.errorString());
        return false;
    }
    return true;
}

} // namespace qv::exchange

#pragma once

#include <QRect>
#include <QSettings>
#include <QString>

#include <functional>
#include <utility>

namespace qv::core {

class Prompter;

// The program's persistent key/value store: one INI file, one level of sections below the root, every
// value kept as text. Each write reaches the disk before the call returns, so nothing is lost when the
// program is killed and other tools see the change at once. An operation that writes many keys (the
// grid and window keys at exit, a dialog's options) holds a SettingsBatch: its writes reach the disk
// together, in one rewrite of the file, when the batch ends.
//
// Section and key names are free text. QSettings gives "/" and "\" a meaning of their own, so those
// (and the escape character "%") are escaped before QSettings sees a name; QSettings then escapes
// whatever else the INI syntax needs. Every name therefore round-trips exactly, and plain names stay
// plain in the file.
//
// The application creates one store at start-up (normally on defaultPath()) and hands it to whoever
// needs it. Not thread-safe: use it from one thread.
class SettingsStore {
  public:
    using WriteFailureHandler = std::function<void(const QString& message)>;

    // Opens (not yet creating) the store file at `filePath`.
    explicit SettingsStore(const QString& filePath = defaultPath());

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The file named by QUORVANE_SETTINGS when set and not empty, else
    // "Quorvane/Quorvane 2000.ini" in the user's configuration folder.
    static QString defaultPath();

    QString filePath() const { return path_; }

    // Called once, with a message naming the file and the cause, the first time a write does not reach
    // the disk. Later failures stay silent; the values written remain readable from memory.
    // Without a handler the first failure goes to the Qt warning log instead.
    void setWriteFailureHandler(WriteFailureHandler handler) { failureHandler_ = std::move(handler); }
    // The program's handler: the failure in a warning box of the Prompter (nullptr: none again).
    void reportWriteFailuresTo(Prompter* prompter);
    bool hasWriteFailed() const { return writeFailed_; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Accepts an optional sign and decimal digits, with blanks around them ignored (" -12 ", "+5").
    // Anything else, or a number outside the int range, yields the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // True when the stored integer is not 0; text that is no integer yields the default.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // "Window Height", "Window Width", "Window Top" and "Window Left" of `section`, each falling back
    // to the matching part of `defaults`.
    QRect ReadWindowPlacement(const QString& section, const QRect& defaults) const;
    void WriteWindowPlacement(const QString& section, const QRect& placement);

  private:
    friend class SettingsBatch;
    void checkWrite();
    void flush();
    QString describeWriteFailure() const;

    QString path_;
    QSettings settings_;
    WriteFailureHandler failureHandler_;
    bool writeFailed_ = false;
    int batchDepth_ = 0;
    bool unflushed_ = false;
};

// Holds back the store's flushes while it lives and flushes once at its end. Batches nest: only the
// outermost one flushes. Keep one for a single operation only, so the writes stay durable.
class SettingsBatch {
  public:
    explicit SettingsBatch(SettingsStore& store) : store_(store) { ++store_.batchDepth_; }
    ~SettingsBatch() {
        if (--store_.batchDepth_ == 0 && store_.unflushed_) store_.flush();
    }
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;

  private:
    SettingsStore& store_;
};

} // namespace qv::core

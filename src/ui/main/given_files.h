// A file handed to the program from outside (a start argument, a second start of the program, a
// drop from a file manager): a talkgroup database opens in the main window, through the same probe
// and messages as File > Open, and a bank file in the Channel Manager.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QTimer;

namespace qv::core {
class Prompter;
class SettingsStore;
} // namespace qv::core

namespace qv::ui {

class TMainForm;

class GivenFiles : public QObject {
    Q_OBJECT
  public:
    GivenFiles(TMainForm& main, core::Prompter& prompter);

    // Opens the Channel Manager with a bank file (the window's owner sets it).
    std::function<void(const QString& path)> openChannelManager;

    // Opens `path` as soon as the program may: a file that arrives while an operation runs or a
    // question waits for its answer opens after it.
    void open(const QString& path);

    enum class Kind { Missing, Folder, Unreadable, BankFile, Other };
    // What `path` is; for Unreadable, `why` says why in the system's words.
    static Kind kindOf(const QString& path, QString* why = nullptr);

  private:
    void openNow(const QString& path);
    // An operation runs (its loop lets events in) or a message waits for an answer.
    bool busy() const;
    void openPending();

    TMainForm& main_;
    core::Prompter& prompter_;
    QStringList pending_;
    QTimer* retry_;
};

// Puts File > Open Recent into the main window and keeps its list as databases open, and opens a
// DBF file dropped on the window. Returns the window's opener of given files.
GivenFiles* installDesktopFiles(TMainForm& main, core::SettingsStore& settings, core::Prompter& prompter);

} // namespace qv::ui

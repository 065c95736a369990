// Turns SIGTERM and SIGINT into an ordinary close of the program, run from the event loop.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace qv::ui {

class TerminationWatch : public QObject {
    Q_OBJECT
  public:
    explicit TerminationWatch(QObject* parent = nullptr);
    ~TerminationWatch() override;

    // Catches the signals from now on; a signal that arrives before arm() waits for it.
    static void install();
    // Starts delivering requested() (once per signal) from the event loop.
    void arm();

  signals:
    void requested();

  private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace qv::ui

// Serves a simulated scanner on a pseudo-terminal, so that programs open it like a serial port.
// POSIX only.
#pragma once

#include "sim/serial_line.h"

#include <QString>

#include <atomic>
#include <functional>

namespace qv::sim {

class PtyServer {
  public:
    explicit PtyServer(SerialLine& line);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the pseudo-terminal; false with the reason in *error.
    bool open(QString* error = nullptr);
    // The device a client opens, e.g. /dev/pts/3.
    QString devicePath() const { return path_; }

    // Answers the client until stop() or vanish() is called, the line's vanish fault fires, or
    // keepGoing (asked at least every 50 ms) returns false. Paces replies at the line speed; a client
    // that set another speed on its end is not understood, as on a real cable.
    void serve(const std::function<bool()>& keepGoing = {});
    // Both may be called from another thread or a signal handler.
    void stop();
    // The device goes away as if unplugged: the pseudo-terminal is closed under the client.
    void vanish();

  private:
    void closeDevice();
    int hostBitsPerSecond() const;
    static qint64 nowNs();

    SerialLine& line_;
    int master_ = -1, slave_ = -1;
    int wake_[2] = {-1, -1};
    QString path_;
    QByteArray outbox_;
    std::atomic<bool> stop_{false}, vanish_{false};
};

// "--model" values: 0..4 or a model name (BC895XLT, BC245XLT, PRO2052, BC780XLT, BC250D, BC785D,
// BC296D, BC796D); false for anything else.
bool parseSimulatorModel(const QString& text, int* model, QString* name);
// "--fault" values: KIND[:PREFIX[:SKIP[:COUNT]]] with KIND one of silent, garble, truncate, late,
// vanish; false when malformed.
bool parseFault(const QString& text, Fault* fault);

} // namespace qv::sim

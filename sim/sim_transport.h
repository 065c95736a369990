// A serial transport that talks to a simulated scanner in the same process, on a virtual clock:
// waits cost no real time, and every byte still arrives when the line speed says it would.
#pragma once

#include "scanner/serial_transport.h"
#include "sim/serial_line.h"
#include "sim/virtual_clock.h"

#include <QStringList>

namespace qv::sim {

class SimTransport final : public scanner::SerialTransport {
  public:
    SimTransport(SerialLine& line, VirtualClock& clock) : line_(line), clock_(clock) {}

    // Knobs for the port itself.
    void failOpen(const scanner::OpenFailure& failure) { openFailure_ = failure; }
    void failQueueSizes(bool fail) { failQueues_ = fail; }
    void reportModem(bool modem) { modem_ = modem; }
    QStringList openedNames; // every name open() was called with
    int openedSpeed = 0;

    bool open(const QString& portName, int bitsPerSecond) override;
    scanner::OpenFailure lastOpenFailure() const override { return lastFailure_; }
    bool isOpen() const override { return open_ && !line_.vanished(); }
    bool setQueueSizes(int, int) override { return !failQueues_; }
    bool isModem() const override { return modem_; }
    void write(const QByteArray& bytes) override;
    QByteArray read(int n, int timeoutMs) override;
    QByteArray readAvailable(int maxBytes, int timeoutMs) override;
    void clearInput() override { line_.take(line_.arrivedBy(clock_.nowNs())); }
    void abort() override { line_.discardPending(); }
    void close() override { open_ = false; }

  private:
    SerialLine& line_;
    VirtualClock& clock_;
    scanner::OpenFailure openFailure_, lastFailure_;
    bool failQueues_ = false, modem_ = false, open_ = false;
};

// A complete in-process scanner: simulator, line, clock and transport, wired together.
struct InProcessScanner {
    explicit InProcessScanner(int model = BC780XLT, const QString& name = {});
    VirtualClock clock;
    ScannerSimulator scanner;
    SerialLine line;
    SimTransport transport;
};

} // namespace qv::sim

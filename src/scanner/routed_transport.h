// The transport the program's one scanner link runs over: each opening asks a chooser which
// transport serves the port name (a simulated scanner, say) and uses the serial port otherwise.
// The link's waits run on the chosen transport's clock, so a transport with a clock of its own
// (one that costs no real time) is waited on in its own time.
#pragma once

#include "scanner/clock.h"
#include "scanner/serial_transport.h"

#include <functional>

namespace qv::scanner {

struct ChosenTransport {
    SerialTransport* transport = nullptr; // null: the fallback serial port
    Clock* clock = nullptr;               // null: the steady clock
};

class RoutedTransport final : public SerialTransport, public Clock {
  public:
    using Chooser = std::function<ChosenTransport(const QString& portName, int bitsPerSecond)>;
    RoutedTransport(SerialTransport& fallback, Chooser chooser)
        : fallback_(fallback), choose_(std::move(chooser)) {}

    // The clock to hand to the link: it follows the transport in use and never goes backwards.
    Clock& clock() { return *this; }
    qint64 nowMs() override;

    bool open(const QString& portName, int bitsPerSecond) override;
    OpenFailure lastOpenFailure() const override { return active_->lastOpenFailure(); }
    bool isOpen() const override { return active_->isOpen(); }
    bool setQueueSizes(int inputBytes, int outputBytes) override {
        return active_->setQueueSizes(inputBytes, outputBytes);
    }
    bool isModem() const override { return active_->isModem(); }
    void write(const QByteArray& bytes) override { active_->write(bytes); }
    QByteArray read(int n, int timeoutMs) override { return active_->read(n, timeoutMs); }
    QByteArray readAvailable(int maxBytes, int timeoutMs) override {
        return active_->readAvailable(maxBytes, timeoutMs);
    }
    void clearInput() override { active_->clearInput(); }
    void abort() override { active_->abort(); }
    void close() override { active_->close(); }

  private:
    SerialTransport& fallback_;
    Chooser choose_;
    SerialTransport* active_ = &fallback_;
    SteadyClock steady_;
    Clock* source_ = &steady_;
    Clock* lastSource_ = &steady_;
    qint64 offsetMs_ = 0, lastMs_ = 0;
};

} // namespace qv::scanner

// The serial transport over Qt SerialPort, used with real scanners and with the simulator on a
// pseudo-terminal.
#pragma once

#include "scanner/serial_transport.h"

#include <QSerialPort>

namespace qv::scanner {

class QtSerialTransport final : public SerialTransport {
  public:
    QtSerialTransport();
    ~QtSerialTransport() override;

    bool open(const QString& portName, int bitsPerSecond) override;
    OpenFailure lastOpenFailure() const override { return failure_; }
    // False too once the device has hung up under the open port.
    bool isOpen() const override { return port_.isOpen() && !hungUp(); }
    bool setQueueSizes(int inputBytes, int outputBytes) override;
    bool isModem() const override;
    void write(const QByteArray& bytes) override;
    QByteArray read(int n, int timeoutMs) override;
    QByteArray readAvailable(int maxBytes, int timeoutMs) override;
    void clearInput() override;
    void abort() override;
    void close() override;

  private:
    // The device went away (USB adapter pulled, simulator stopped): close, so that the link stops at
    // once instead of running every later read to its time-out.
    bool closeIfGone();
    // The device reports a hang-up: a pseudo-terminal whose other end closed, an adapter pulled.
    // Qt notices only on a later read or write, if at all, and a read then just times out.
    bool hungUp() const;

    QSerialPort port_;
    OpenFailure failure_;
    int bitsPerSecond_ = 9600;
};

// How the open error of QSerialPort maps to the link's classes.
OpenFailure::Kind openFailureKind(QSerialPort::SerialPortError error);

} // namespace qv::scanner

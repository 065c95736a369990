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
    bool isOpen() const override { return port_.isOpen(); }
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

    QSerialPort port_;
    OpenFailure failure_;
    int bitsPerSecond_ = 9600;
};

// How the open error of QSerialPort maps to the link's classes.
OpenFailure::Kind openFailureKind(QSerialPort::SerialPortError error);

} // namespace qv::scanner

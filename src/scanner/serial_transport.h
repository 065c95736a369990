// The byte pipe under the scanner link: a serial port on hardware, the simulator in tests.
#pragma once

#include <QByteArray>
#include <QString>

namespace qv::scanner {

// Why a port did not open, in the system's own words plus a class the link can give advice for.
struct OpenFailure {
    enum class Kind { None, PermissionDenied, NotFound, InUse, Other };
    Kind kind = Kind::None;
    QString reason;
};

class SerialTransport {
  public:
    virtual ~SerialTransport() = default;

    // Opens the port by its full name at the given speed: 8 data bits, no parity, one stop bit, no
    // flow control, DTR and RTS inactive. False when it cannot be opened; lastOpenFailure() says why.
    virtual bool open(const QString& portName, int bitsPerSecond) = 0;
    virtual OpenFailure lastOpenFailure() const = 0;
    // False once closed, and also after the device went away under an open port.
    virtual bool isOpen() const = 0;

    // Input and output queue sizes; false when the port refuses them.
    virtual bool setQueueSizes(int inputBytes, int outputBytes) = 0;
    // True when the port's driver describes it as a modem.
    virtual bool isModem() const = 0;

    virtual void write(const QByteArray& bytes) = 0;
    // Returns as soon as n bytes have arrived, or what arrived when timeoutMs has passed. Bytes beyond
    // n stay queued for the next read.
    virtual QByteArray read(int n, int timeoutMs) = 0;
    // Returns what has arrived (at most maxBytes) as soon as there is at least one byte, or nothing
    // once timeoutMs has passed without any.
    virtual QByteArray readAvailable(int maxBytes, int timeoutMs) = 0;
    // Drops input that is waiting, sending nothing (bytes left on the line by an earlier session).
    virtual void clearInput() = 0;
    // Drops pending input and output.
    virtual void abort() = 0;
    virtual void close() = 0;
};

} // namespace qv::scanner

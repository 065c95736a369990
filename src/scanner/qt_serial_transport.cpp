#include "scanner/qt_serial_transport.h"

#include <QElapsedTimer>
#include <QSerialPortInfo>

#if defined(Q_OS_UNIX)
#include <poll.h>
#endif

namespace qv::scanner {

OpenFailure::Kind openFailureKind(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::NoError:
        return OpenFailure::Kind::None;
    case QSerialPort::PermissionError:
        return OpenFailure::Kind::PermissionDenied;
    case QSerialPort::DeviceNotFoundError:
        return OpenFailure::Kind::NotFound;
    case QSerialPort::OpenError:
        return OpenFailure::Kind::InUse;
    default:
        return OpenFailure::Kind::Other;
    }
}

QtSerialTransport::QtSerialTransport() = default;

QtSerialTransport::~QtSerialTransport() {
    close();
}

bool QtSerialTransport::open(const QString& portName, int bitsPerSecond) {
    close();
    failure_ = {};
    if (portName.isEmpty()) {
        failure_ = {OpenFailure::Kind::NotFound, QStringLiteral("No port name given.")};
        return false;
    }
    port_.setPortName(portName);
    if (!port_.open(QIODevice::ReadWrite)) {
        failure_ = {openFailureKind(port_.error()), port_.errorString()};
        if (failure_.kind == OpenFailure::Kind::None) failure_.kind = OpenFailure::Kind::Other;
        port_.clearError();
        return false;
    }
    bitsPerSecond_ = bitsPerSecond > 0 ? bitsPerSecond : 9600;
    port_.setBaudRate(bitsPerSecond_);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // Pseudo-terminals and some adapters have no modem lines ("Inappropriate ioctl for device");
    // the scanner does not need them, so a refusal is not an error.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    return true;
}

bool QtSerialTransport::setQueueSizes(int inputBytes, int) {
    if (!port_.isOpen()) return false;
    // Qt keeps its own input buffer; the driver's queues are the system's. Bounding the buffer is the
    // equivalent of the input queue size.
    port_.setReadBufferSize(inputBytes);
    return true;
}

bool QtSerialTransport::isModem() const {
    if (!port_.isOpen()) return false;
    // Qt reports no device class; a driver that calls the port a modem says so in its description.
    const QSerialPortInfo info(port_);
    return info.description().contains(QLatin1String("modem"), Qt::CaseInsensitive) ||
           info.manufacturer().contains(QLatin1String("modem"), Qt::CaseInsensitive);
}

bool QtSerialTransport::hungUp() const {
#if defined(Q_OS_UNIX)
    // The port is opened with CLOCAL, so a hang-up is the device gone, never a dropped carrier.
    pollfd p{int(port_.handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
#else
    return false;
#endif
}

bool QtSerialTransport::closeIfGone() {
    // An unplugged adapter reports a resource error; a pseudo-terminal whose other end closed, a read
    // error. Either way the port is of no more use.
    const QSerialPort::SerialPortError error = port_.error();
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
        error == QSerialPort::WriteError || hungUp()) {
        port_.close();
        port_.clearError();
        return true;
    }
    return false;
}

void QtSerialTransport::write(const QByteArray& bytes) {
    if (!port_.isOpen()) return;
    port_.write(bytes);
    // Qt writes from its buffer only when asked to wait; give the line time to carry the bytes.
    const int lineMs = int(qint64(bytes.size()) * 10 * 1000 / bitsPerSecond_);
    if (!port_.waitForBytesWritten(1000 + lineMs) && !closeIfGone()) port_.clearError();
}

QByteArray QtSerialTransport::read(int n, int timeoutMs) {
    if (!port_.isOpen() || n <= 0) return {};
    QElapsedTimer timer;
    timer.start();
    while (port_.bytesAvailable() < n) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0) break;
        if (!port_.waitForReadyRead(int(left))) {
            if (closeIfGone()) return {};
            port_.clearError();
            // waitForReadyRead also returns false when woken without data; go on until the time-out.
        }
    }
    return port_.read(n);
}

QByteArray QtSerialTransport::readAvailable(int maxBytes, int timeoutMs) {
    if (!port_.isOpen() || maxBytes <= 0) return {};
    QElapsedTimer timer;
    timer.start();
    while (port_.bytesAvailable() == 0) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0) return {};
        if (!port_.waitForReadyRead(int(left))) {
            if (closeIfGone()) return {};
            port_.clearError();
        }
    }
    return port_.read(maxBytes);
}

void QtSerialTransport::clearInput() {
    if (!port_.isOpen()) return;
    port_.clear(QSerialPort::Input);
    port_.readAll();
}

void QtSerialTransport::abort() {
    if (port_.isOpen()) port_.clear(QSerialPort::AllDirections);
}

void QtSerialTransport::close() {
    if (port_.isOpen()) port_.close();
    port_.clearError();
}

} // namespace qv::scanner

// The serial ports present on the machine, for the configuration window's port list.
#pragma once

#include <QList>
#include <QString>

namespace qv::scanner {

struct SerialPortEntry {
    QString name;        // what the link opens: /dev/ttyUSB0 on Linux and macOS, COM3 on Windows
    QString description; // the driver's words, e.g. "FT232R USB UART"; may be empty
};

QList<SerialPortEntry> presentSerialPorts();
// "name - description", or the name alone.
QString serialPortLabel(const SerialPortEntry& entry);

} // namespace qv::scanner

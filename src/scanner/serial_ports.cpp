#include "scanner/serial_ports.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace qv::scanner {

QList<SerialPortEntry> presentSerialPorts() {
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#if defined(Q_OS_WIN)
        const QString name = info.portName();
#else
        const QString name = info.systemLocation();
#endif
        QString description = info.description();
        if (description.isEmpty()) description = info.manufacturer();
        ports.append({name, description});
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.name < b.name; });
    return ports;
}

QString serialPortLabel(const SerialPortEntry& entry) {
    return entry.description.isEmpty() ? entry.name : entry.name + QStringLiteral(" - ") + entry.description;
}

} // namespace qv::scanner

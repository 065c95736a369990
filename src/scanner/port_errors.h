// The words the link shows when a port will not open.
#pragma once

#include "scanner/serial_transport.h"

#include <QString>

namespace qv::scanner {

inline constexpr const char* kCannotOpenPortText = "Cannot Open Communication Port.";
inline constexpr const char* kErrorSettingQueuesText = "Error Setting Queues";
inline constexpr const char* kModemDetectedText =
    "MODEM Detected. Check the Com. Port Setting under TOOLS|CONFIGURATION.";

// The detail under "Cannot Open Communication Port.": the port, the system's reason, and what to do
// about the usual causes (on Linux, a permission error names the group that owns the device).
QString openFailureDetail(const OpenFailure& failure, const QString& portName);
// For the program, whose port comes from its settings: where the port is chosen, and the simulated
// scanners offered there for trying the program without one.
QString configurationAdvice();
// The group that owns a device file; "dialout", the usual owner of serial ports, when unknown.
QString deviceGroupName(const QString& devicePath);

} // namespace qv::scanner

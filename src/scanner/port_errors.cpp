/*
 * Builds the explanatory text for a serial port that fails to open. openFailureDetail starts with
 * the port and the recorded reason, then picks a hint by the failure's kind; for a permission
 * error on Unix other than macOS it asks deviceGroupName which group to name. configurationAdvice
 * is separate fixed text that openFailureDetail does not append. Nothing here keeps state.
 */
#include "scanner/port_errors.h"

#if defined(Q_OS_UNIX)
#include <grp.h>
#include <sys/stat.h>
#endif

namespace qv::scanner {

QString deviceGroupName(const QString& devicePath) {
#if defined(Q_OS_UNIX)
    struct stat st {};
    // Three cases fall through to the default below: the path cannot be examined, its group ID has
    // no name, or the group is 0. The caller tells the user to join the returned group, so root's
    // is not offered.
    if (::stat(devicePath.toLocal8Bit().constData(), &st) == 0)
        if (const group* g = ::getgrgid(st.st_gid); g && g->gr_name && st.st_gid != 0)
            return QString::fromLocal8Bit(g->gr_name);
#else
    Q_UNUSED(devicePath);
#endif
    return QStringLiteral("dialout");
}

QString openFailureDetail(const OpenFailure& failure, const QString& portName) {
    QString detail = portName.isEmpty()
                         ? QStringLiteral("No port is configured.")
                         : portName + QStringLiteral(": ") +
                               (failure.reason.isEmpty() ? QStringLiteral("the port could not be opened.")
                                                         : failure.reason);
    switch (failure.kind) {
    case OpenFailure::Kind::PermissionDenied:
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    {
        const QString group = deviceGroupName(portName);
        // The single arg fills both %1 markers, so the quoted name and the command agree; $USER
        // stays literal for the shell to expand.
        detail += QStringLiteral("\n\nSerial ports belong to the group \"%1\". Add your user to it "
                                 "(sudo usermod -a -G %1 $USER), then log out and back in.")
                      .arg(group);
    }
#else
        detail += QStringLiteral("\n\nAnother program may be using the port.");
#endif
    break;
    case OpenFailure::Kind::NotFound:
        detail +=
            QStringLiteral("\n\nCheck that the scanner's cable or USB adapter is plugged in and that the "
                           "port is the right one.");
        break;
    case OpenFailure::Kind::InUse:
        detail += QStringLiteral("\n\nAnother program is using the port.");
        break;
    case OpenFailure::Kind::None:
    case OpenFailure::Kind::Other:
        break;
    }
    return detail;
}

QString configurationAdvice() {
    return QStringLiteral("The port is chosen under Scanner Configuration (Scanner > Configuration... in the "
                          "main window, Tools > Scanner Configuration... in the Channel Manager). The "
                          "simulated scanners listed there answer as a scanner does, with no cable.");
}

} // namespace qv::scanner

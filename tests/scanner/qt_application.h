// QSerialPort needs an application object for its notifiers; the test program gets one for good.
#pragma once

#include <QCoreApplication>

namespace qv::test {

inline void ensureQtApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "scanner_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

} // namespace qv::test

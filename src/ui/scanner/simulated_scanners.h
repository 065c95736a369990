// Scanners to try the program with before any hardware is at hand: besides the real ports, the
// configuration window offers "Simulated scanner (MODEL)" for every model. Each is a simulator in
// this process, made when it is first opened and kept, with what it was sent, until the program
// ends. Its replies cost no real time and it answers at whatever connection rate is chosen.
#pragma once

#include "scanner/qt_serial_transport.h"
#include "scanner/routed_transport.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace qv::sim {
struct InProcessScanner;
}

namespace qv::ui {

class SimulatedScanners {
  public:
    SimulatedScanners();
    ~SimulatedScanners();

    // "Simulated scanner (BC780XLT)": what the port list shows and the settings keep as the port.
    static QString portName(int model);
    static QStringList portNames();
    // The model a simulated port name stands for; -1 for any other name.
    static int modelOfPort(const QString& portName);

    // The transport and clock for a port name; empty for a real port. The simulated scanner is set
    // to the rate it is opened at.
    scanner::ChosenTransport choose(const QString& portName, int bitsPerSecond);

  private:
    std::array<std::unique_ptr<sim::InProcessScanner>, 5> scanners_;
};

// What the program's scanner link runs over: the serial port named in the settings, or the
// simulated scanner of that name. Lives as long as the link.
class ProgramScannerPort {
  public:
    ProgramScannerPort()
        : routed_(serial_, [this](const QString& name, int bps) { return simulated_.choose(name, bps); }) {}
    scanner::SerialTransport& transport() { return routed_; }
    scanner::Clock& clock() { return routed_.clock(); }

  private:
    scanner::QtSerialTransport serial_;
    SimulatedScanners simulated_;
    scanner::RoutedTransport routed_;
};

} // namespace qv::ui

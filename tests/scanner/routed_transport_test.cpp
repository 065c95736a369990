// The routed transport: each opening goes to the transport chosen for the port name (the fallback
// otherwise), and the link's clock follows the chosen one without ever running backwards.
#include "scripted_transport.h"

#include "scanner/routed_transport.h"
#include "sim/virtual_clock.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(RoutedTransport, OpensThroughTheChosenTransportAndItsClockNeverRunsBackwards) {
    test::ScriptedTransport serial, simulated;
    sim::VirtualClock virtualClock;
    virtualClock.advanceMs(5'000'000); // far ahead of the steady clock's count
    QStringList asked;
    scanner::RoutedTransport routed(serial, [&](const QString& name, int bps) {
        asked << QString("%1@%2").arg(name).arg(bps);
        return name == "SIM" ? scanner::ChosenTransport{&simulated, &virtualClock}
                             : scanner::ChosenTransport{};
    });
    scanner::Clock& clock = routed.clock();

    ASSERT_TRUE(routed.open("SIM", 9600));
    routed.write("VR\r");
    EXPECT_EQ(simulated.transcript, "VR\r");
    EXPECT_TRUE(serial.transcript.isEmpty());
    const qint64 t0 = clock.nowMs();
    virtualClock.advanceMs(250); // the simulated line's time moves the link's clock
    EXPECT_EQ(clock.nowMs(), t0 + 250);

    routed.close();
    ASSERT_TRUE(routed.open("/dev/ttyUSB0", 19200));
    routed.write("SI\r");
    EXPECT_EQ(serial.transcript, "SI\r");
    const qint64 t1 = clock.nowMs();
    EXPECT_GE(t1, t0 + 250) << "the switch to the steady clock went backwards";

    ASSERT_TRUE(routed.open("SIM", 9600));
    EXPECT_GE(clock.nowMs(), t1);
    EXPECT_EQ(asked, (QStringList{"SIM@9600", "/dev/ttyUSB0@19200", "SIM@9600"}));
}

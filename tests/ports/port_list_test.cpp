// The port list: the system's ports, then what COM1..COM4 open and why.
#include <gtest/gtest.h>

#include <sstream>

#include "fakes/scoped_env.h"
#include "ports/port_list.h"

namespace {

TEST(PortList, SaysSoWhenThereIsNoPortAtAll) {
    std::ostringstream out;
    ListPorts(out, {}, {});
    EXPECT_EQ(out.str(),
              "No serial ports found.\n"
              "COM1  /dev/ttyS0  (default)\n"
              "COM2  /dev/ttyS1  (default)\n"
              "COM3  /dev/ttyS2  (default)\n"
              "COM4  /dev/ttyS3  (default)\n");
}

TEST(PortList, EachPortWithWhatTheSystemKnowsThenEachNameWithItsSource) {
    const QList<SystemPort> present{{"/dev/ttyS0", "", "", "", ""},
                                    {"/dev/ttyUSB1", "FT232R USB UART", "FTDI", "0403:6001", "A10K3P2Q"}};
    PortBindings bindings;
    bindings[0] = PortIdentity{"0403:6001", "A10K3P2Q", "/dev/ttyUSB0"};
    bindings[2] = PortIdentity{"0403:6015", "", "/dev/ttyUSB3"};
    const ScopedEnv device("ZELTRIK_COM4", "/dev/pts/9");
    std::ostringstream out;

    ListPorts(out, present, bindings);

    EXPECT_EQ(out.str(),
              "/dev/ttyS0\n"
              "/dev/ttyUSB1  FT232R USB UART, FTDI, 0403:6001, serial A10K3P2Q\n"
              "COM1  /dev/ttyUSB1  (binding 0403:6001 serial A10K3P2Q)\n"
              "COM2  /dev/ttyS1  (default)\n"
              "COM3  (not there)  (binding 0403:6015)\n"
              "COM4  /dev/pts/9  (environment variable ZELTRIK_COM4)\n");
}

}  // namespace

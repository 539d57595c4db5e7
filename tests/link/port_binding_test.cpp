// A USB binding opens the adapter wherever the system lists it now, and the
// list is only asked for when a binding needs it.
#include <unistd.h>

#include <iostream>
#include <sstream>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fakes/scoped_env.h"
#include "fakes/test_terminal.h"
#include "link/commio.h"
#include "link/port_table.h"
#include "link/posix_comm_port.h"
#include "modules/module_loader.h"

namespace {

const PortIdentity kAdapter{"0403:6001", "A10K3P2Q", "/dev/ttyUSB0"};  // bound when it was ttyUSB0

class PortBinding : public ::testing::Test {
protected:
    PortBinding() {
        PortBindings bindings;
        bindings[1] = kAdapter;
        SetBindingsInForce(bindings);
        // The adapter is back, as the test's terminal.
        SetPortLister([this] {
            ++listings;
            return QList<SystemPort>{{"/dev/ttyS0", "", "", "", ""},
                                     {QString::fromStdString(terminal.SlavePath()), "FT232R USB UART", "FTDI",
                                      kAdapter.usbId, kAdapter.serialNumber}};
        });
    }
    ~PortBinding() override {
        SetPortLister({});
        SetBindingsInForce({});
    }

    // What the port reads of bytes the supply's end sends.
    std::string Echo(int id, const std::string& bytes) {
        EXPECT_EQ(write(terminal.Master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        char got[16] = {};
        const int count = ports.ReadComm(id, got, sizeof got);
        return count > 0 ? std::string(got, static_cast<std::size_t>(count)) : std::string();
    }

    TestTerminal terminal;
    PosixCommPort ports;
    int listings = 0;
    const ScopedEnv noVariable{"ZELTRIK_COM2", ""};
};

TEST_F(PortBinding, ABoundAdapterUnderANewPathOpens) {
    const int id = ports.OpenComm("COM2", kRxQueue, kTxQueue);
    ASSERT_GE(id, 0) << ports.OpenFailureNote();
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(Echo(id, "V12.34\r\n"), "V12.34\r\n");
    EXPECT_EQ(ports.CloseComm(id), 0);
}

TEST_F(PortBinding, APortSetByItsVariableNeverAsksTheLister) {
    const ScopedEnv device("ZELTRIK_COM2", terminal.SlavePath());
    EXPECT_EQ(CurrentPort(1).source, PortSource::Environment);
    const int id = ports.OpenComm("COM2", kRxQueue, kTxQueue);
    ASSERT_GE(id, 0) << ports.OpenFailureNote();
    EXPECT_EQ(listings, 0);
    EXPECT_EQ(ports.CloseComm(id), 0);
}

// Without the port list's module a bound adapter is not found; why is told
// once, not at every reconnect that asks again.
TEST(PortBindingWithoutTheList, FindsNoAdapterAndSaysWhyOnce) {
    PortBindings bindings;
    bindings[1] = kAdapter;
    SetBindingsInForce(bindings);
    const ScopedEnv noVariable{"ZELTRIK_COM2", ""};
    const QTemporaryDir empty;
    SetModuleFolders({empty.path()});
    std::ostringstream said;
    std::streambuf* const cerr = std::cerr.rdbuf(said.rdbuf());
    const PortChoice first = CurrentPort(1);
    const PortChoice again = CurrentPort(1);
    std::cerr.rdbuf(cerr);
    SetBindingsInForce({});

    EXPECT_EQ(first.source, PortSource::Binding);
    EXPECT_EQ(first.path, QString());
    EXPECT_EQ(again.path, QString());
    EXPECT_EQ(said.str(), "zeltrik: the serial ports cannot be listed: zeltrik-ports.so is in none of " +
                              empty.path().toStdString() + "\n");
}

}  // namespace

// The port list: the system's ports, then what COM1..COM4 open and why.
#include <gtest/gtest.h>

#include <sstream>

#include <QFile>
#include <QTemporaryDir>

#include "fakes/scoped_env.h"
#include "modules/module_loader.h"
#include "ports/port_list.h"

namespace {

// Compares the whole text from ListPorts with the expected listing. Ports, bindings and the check
// for a device are passed in, and the two stubs here answer that check alike for every path, so no
// hardware is needed; only the ZELTRIK_COM variables come from the environment. After that
// DeviceIsThere is tried on real files, and ListPortsCommand on its status and its two streams.
bool AllThere(const QString&) { return true; }
bool NoneThere(const QString&) { return false; }

TEST(PortList, SaysSoWhenThereIsNoPortAtAll) {
    std::ostringstream out;
    // No ports and no bindings, so each name falls back to its default, COM1 to /dev/ttyS0 and so
    // on.
    ListPorts(out, {}, {}, AllThere);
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
    // The stored path is ttyUSB0, but the USB id and serial are those of ttyUSB1, and that is what
    // COM1 is listed with: the identity goes before the path.
    bindings[0] = PortIdentity{"0403:6001", "A10K3P2Q", "/dev/ttyUSB0"};
    // No present port has this id. The stored path is not used instead, even though AllThere would
    // accept it.
    bindings[2] = PortIdentity{"0403:6015", "", "/dev/ttyUSB3"};
    const ScopedEnv device("ZELTRIK_COM4", "/dev/pts/9");
    std::ostringstream out;

    ListPorts(out, present, bindings, AllThere);

    EXPECT_EQ(out.str(),
              "/dev/ttyS0\n"
              "/dev/ttyUSB1  FT232R USB UART, FTDI, 0403:6001, serial A10K3P2Q\n"
              "COM1  /dev/ttyUSB1  (binding 0403:6001 serial A10K3P2Q)\n"
              "COM2  /dev/ttyS1  (default)\n"
              "COM3  (not there)  (binding 0403:6015)\n"
              "COM4  /dev/pts/9  (environment variable ZELTRIK_COM4)\n");
}

// Whatever chose it, a device that is not there is not listed as if it were.
TEST(PortList, MarksEveryDeviceThatIsNotThere) {
    const QList<SystemPort> present{{"/dev/ttyUSB1", "", "", "0403:6001", "A10K3P2Q"}};
    PortBindings bindings;
    bindings[0] = PortIdentity{"", "", "/dev/ttyACM3"};
    bindings[1] = PortIdentity{"0403:6001", "A10K3P2Q", "/dev/ttyUSB0"};
    // With no matching port there is no path to print, so the mark stands alone; the other three
    // names show their path before it.
    bindings[2] = PortIdentity{"0403:6015", "", "/dev/ttyUSB3"};
    const ScopedEnv device("ZELTRIK_COM4", "/dev/pts/9");
    std::ostringstream out;

    ListPorts(out, present, bindings, NoneThere);

    EXPECT_EQ(out.str(),
              "/dev/ttyUSB1  0403:6001, serial A10K3P2Q\n"
              "COM1  /dev/ttyACM3 (not there)  (binding /dev/ttyACM3)\n"
              "COM2  /dev/ttyUSB1 (not there)  (binding 0403:6001 serial A10K3P2Q)\n"
              "COM3  (not there)  (binding 0403:6015)\n"
              "COM4  /dev/pts/9 (not there)  (environment variable ZELTRIK_COM4)\n");
}

TEST(PortList, ADeviceIsThereWhenItsPathLeadsToSomething) {
    const QTemporaryDir dir;
    const QString device = dir.filePath("tty");
    EXPECT_FALSE(DeviceIsThere(device));
    QFile file(device);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_TRUE(DeviceIsThere(device));
    const QString dangling = dir.filePath("gone");
    // The link itself exists but its target does not, and the target is what counts.
    ASSERT_TRUE(QFile::link(dir.filePath("nothing"), dangling));
    EXPECT_FALSE(DeviceIsThere(dangling));
}

// --list-ports looks at the system itself.
TEST(PortList, TheCommandMarksADeviceThatIsNotThere) {
    const QTemporaryDir dir;
    const QString missing = dir.filePath("no-such-tty");
    const ScopedEnv device("ZELTRIK_COM1", missing.toLocal8Bit());
    // The command gets its listing from a module, so the folders must be set before it is called.
    SetModuleFolders({QStringLiteral(ZELTRIK_BUILT_MODULES)});
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(ListPortsCommand(out, err), 0);
    const std::string line = "COM1  " + missing.toStdString() + " (not there)  (environment variable ZELTRIK_COM1)\n";
    // Only the COM1 line is looked for, as the rest depends on the machine the test runs on.
    EXPECT_NE(out.str().find(line), std::string::npos) << out.str();
}

// A missing module is an install that lacks a part: one line that names it,
// and the status of a command line that cannot be carried out.
TEST(PortList, TheCommandWithoutItsModuleSaysWhereItLookedAndEndsWith2) {
    const QTemporaryDir empty;
    SetModuleFolders({empty.path()});
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(ListPortsCommand(out, err), 2);
    EXPECT_EQ(err.str(), "zeltrik: the serial ports cannot be listed: zeltrik-ports.so is in none of " +
                             empty.path().toStdString() + "\n");
    EXPECT_EQ(out.str(), "");
}

}  // namespace

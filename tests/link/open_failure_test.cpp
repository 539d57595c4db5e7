// What the real port table says of a device that will not open: the port,
// the device and the system's reason, and for a permission error the group to join.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fakes/scoped_env.h"
#include "fakes/test_terminal.h"
#include "fakes/unprivileged.h"
#include "link/port_table.h"
#include "link/posix_comm_port.h"

namespace {

enum class Device { Missing, RegularFile, Terminal };

struct FailureCase {
    const char* name;
    Device device;
    mode_t terminalMode;  // the terminal's, owned by root and the group "dialout"
    bool asUser;          // opened by an unprivileged user
    int reason;           // errno whose text the system gives
    bool groupLine;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailureCases[] = {
    {"MissingPath", Device::Missing, 0, false, ENOENT, false},
    {"NotATerminal", Device::RegularFile, 0, false, ENOTTY, false},
    {"TerminalOnlyItsGroupMayUse", Device::Terminal, 0660, true, EACCES, true},
    {"TerminalNotEvenItsGroupMayUse", Device::Terminal, 0600, true, EACCES, false},
};

class OpenFailureNote : public ::testing::Test {
protected:
    // A pseudo-terminal that only root and the group may use; empty when it cannot be made.
    std::optional<std::string> GivenTerminal(mode_t mode) {
        const group* dialout = getgrnam("dialout");
        if (geteuid() != 0 || dialout == nullptr) return std::nullopt;
        const std::string& slave = terminal_.emplace().SlavePath();
        if (chown(slave.c_str(), 0, dialout->gr_gid) != 0 || chmod(slave.c_str(), mode) != 0) return std::nullopt;
        return slave;
    }

    QTemporaryDir dir_;
    std::optional<TestTerminal> terminal_;
};

class DeviceFailure : public OpenFailureNote, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DeviceFailure, NamesPortDeviceReasonAndTheGroupToJoin) {
    const FailureCase& c = GetParam();
    std::string path = dir_.filePath("no-such-tty").toStdString();
    if (c.device == Device::RegularFile) {
        path = dir_.filePath("regular").toStdString();
        std::ofstream(path) << "not a terminal";
    } else if (c.device == Device::Terminal) {
        const std::optional<std::string> terminal = GivenTerminal(c.terminalMode);
        if (!terminal) GTEST_SKIP() << "needs root and a group \"dialout\" to give a terminal away";
        path = *terminal;
    }
    const ScopedEnv device("ZELTRIK_COM2", path);
    PosixCommPort port;

    std::optional<Unprivileged> asUser;
    if (c.asUser && !asUser.emplace().Active()) GTEST_SKIP() << "root could not take an unprivileged user's ids";
    const int id = port.OpenComm("COM2", 1024, 128);
    const std::string told = port.OpenFailureNote();
    asUser.reset();

    EXPECT_LT(id, 0);
    std::string expected = "cannot open COM2 (" + path + "): " + std::strerror(c.reason) + "\n";
    if (c.groupLine) expected += "add your user to the group \"dialout\" and log in again\n";
    EXPECT_EQ(told, expected);
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The port is taken by another program: the group would not help.
TEST_F(OpenFailureNote, AHeldTerminalNamesNoGroup) {
    const std::optional<std::string> terminal = GivenTerminal(0660);
    if (!terminal) GTEST_SKIP() << "needs root and a group \"dialout\" to give a terminal away";
    const ScopedEnv device("ZELTRIK_COM2", *terminal);
    PosixCommPort holder;
    ASSERT_GE(holder.OpenComm("COM2", 1024, 128), 0);
    PosixCommPort port;

    const int id = port.OpenComm("COM2", 1024, 128);
    const std::string told = port.OpenFailureNote();

    EXPECT_LT(id, 0);
    const std::string start = "cannot open COM2 (" + *terminal + "): ";
    EXPECT_EQ(told.substr(0, start.size()), start);
    EXPECT_EQ(told.find('\n'), told.size() - 1) << told;
}

// A bound adapter that is not there is refused with a note of its own, and
// neither the default device nor the terminal it was last seen on is opened.
TEST_F(OpenFailureNote, OpenOfAVanishedBoundDeviceFails) {
    const QString lastSeen = QString::fromStdString(terminal_.emplace().SlavePath());
    PortBindings bindings;
    bindings[1] = PortIdentity{"ffff:fffe", "no-such-adapter", lastSeen};
    SetBindingsInForce(bindings);
    PosixCommPort port;

    EXPECT_EQ(port.OpenComm("COM2", 1024, 128), IE_BADID);
    EXPECT_EQ(port.OpenFailureNote(), "cannot open COM2: the port it is bound to is not there\n");
    SetBindingsInForce({});
}

TEST_F(OpenFailureNote, AnOpenThatSucceedsTellsNothing) {
    const ScopedEnv device("ZELTRIK_COM2", terminal_.emplace().SlavePath());
    PosixCommPort port;

    const int id = port.OpenComm("COM2", 1024, 128);
    const std::string told = port.OpenFailureNote();

    EXPECT_GE(id, 0);
    EXPECT_EQ(told, "");
    port.CloseComm(id);
}

}  // namespace

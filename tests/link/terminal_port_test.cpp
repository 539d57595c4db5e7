// The port table on a real pseudo-terminal, without the channel: the line
// settings the terminal holds, the lock, the transmit queue and a device
// that goes away.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fakes/scoped_env.h"
#include "fakes/test_terminal.h"
#include "fakes/unprivileged.h"
#include "link/commio.h"
#include "link/posix_comm_port.h"

namespace {

constexpr int kPatienceMs = 2000;
const std::string kLockDirectory = "/var/lock";

class TerminalPort : public ::testing::Test {
protected:
    // Opens the terminal as COM2.
    int OpenCom2() {
        device_.emplace("ZELTRIK_COM2", terminal_->SlavePath());
        return port_.OpenComm("COM2", kRxQueue, kTxQueue);
    }

    // Turns the event loop until done() or patience ends.
    template <typename Done>
    static bool TurnUntil(Done done) {
        const QDeadlineTimer deadline(kPatienceMs);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    std::string ReadMaster(std::size_t count) {
        std::string got;
        TurnUntil([&] {
            char chunk[256];
            const ssize_t n = read(terminal_->Master(), chunk, sizeof chunk);
            if (n > 0) got.append(chunk, static_cast<std::size_t>(n));
            return got.size() >= count;
        });
        return got;
    }

    // The lock file other serial programs look for, named after the terminal.
    std::string LockFile() const {
        std::string name = terminal_->SlavePath().substr(5);  // past "/dev/"
        std::replace(name.begin(), name.end(), '/', '_');
        return kLockDirectory + "/LCK.." + name;
    }

    static bool LockFilesAreKept() { return access(kLockDirectory.c_str(), W_OK) == 0; }

    std::optional<TestTerminal> terminal_{std::in_place};
    std::optional<ScopedEnv> device_;
    PosixCommPort port_;
};

struct SettingsCase {
    const char* name;
    std::uint32_t baud;
    speed_t speed;
    std::uint8_t byteSize;
    tcflag_t size;
    char parity;
    tcflag_t parityFlags;
    std::uint8_t stopBits;
    bool ctsFlow;
    bool softwareFlow;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// A pseudo-terminal holds 8 data bits without parity only.
const SettingsCase kSettingsCases[] = {
    {"TheSupplysLine", 2400, B2400, 8, CS8, 'n', 0, 1, false, false},
    {"TwoStopBits", 9600, B9600, 8, CS8, 'n', 0, 2, false, false},
    {"HardwareFlow", 115200, B115200, 8, CS8, 'n', 0, 1, true, false},
    {"SoftwareFlow", 19200, B19200, 8, CS8, 'n', 0, 1, false, true},
};

class TerminalSettings : public TerminalPort, public ::testing::WithParamInterface<SettingsCase> {};

// The terminal itself, read through the test's own descriptor, holds what was asked, raw.
TEST_P(TerminalSettings, TheTerminalHoldsTheLineSettingsInRawMode) {
    const SettingsCase& c = GetParam();
    const int id = OpenCom2();
    ASSERT_GE(id, 0);
    DCB dcb;
    dcb.Id = id;
    dcb.BaudRate = c.baud;
    dcb.ByteSize = c.byteSize;
    dcb.Parity = c.parity;
    dcb.StopBits = c.stopBits;
    dcb.fOutxCtsFlow = c.ctsFlow;
    dcb.fOutX = dcb.fInX = c.softwareFlow;

    ASSERT_EQ(port_.SetCommState(dcb), 0);

    termios held{};
    ASSERT_EQ(tcgetattr(terminal_->Slave(), &held), 0);
    EXPECT_EQ(cfgetispeed(&held), c.speed);
    EXPECT_EQ(cfgetospeed(&held), c.speed);
    EXPECT_EQ(held.c_cflag & CSIZE, c.size);
    EXPECT_EQ(held.c_cflag & (PARENB | PARODD | CMSPAR), c.parityFlags);
    EXPECT_EQ((held.c_cflag & CSTOPB) != 0, c.stopBits == 2);
    EXPECT_EQ((held.c_cflag & CRTSCTS) != 0, c.ctsFlow);
    EXPECT_EQ(held.c_iflag & (IXON | IXOFF), c.softwareFlow ? (IXON | IXOFF) : 0u);
    EXPECT_EQ(held.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(held.c_oflag & OPOST, 0u);
    EXPECT_EQ(held.c_iflag & (ICRNL | INLCR | IGNCR), 0u);
    EXPECT_NE(held.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(port_.CloseComm(id), 0);
}

INSTANTIATE_TEST_SUITE_P(Lines, TerminalSettings, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Settings the line has no form for, and settings the terminal takes only in
// part (a pseudo-terminal keeps 8 data bits and drops the parity): refused,
// and the line keeps what it had.
TEST_F(TerminalPort, SettingsTheTerminalDoesNotHoldAreRefusedAndTheLineKeepsItsOwn) {
    const int id = OpenCom2();
    ASSERT_GE(id, 0);
    DCB good;
    ASSERT_EQ(port_.BuildCommDCB("COM2:2400,n,8,1", good), 0);
    ASSERT_EQ(port_.SetCommState(good), 0);
    for (const char* settings :
         {"COM2:9600,e,7,1", "COM2:9600,o,8,1", "COM2:9600,m,8,1", "COM2:9600,s,8,1", "COM2:9600,n,5,2"}) {
        DCB partly;
        ASSERT_EQ(port_.BuildCommDCB(settings, partly), 0) << settings;
        EXPECT_LT(port_.SetCommState(partly), 0) << settings;
        EXPECT_EQ(port_.OpenFailureNote(),
                  "cannot open COM2 (" + terminal_->SlavePath() + "): the device does not take the line settings\n");
    }
    for (auto change : {+[](DCB& d) { d.BaudRate = 2401; }, +[](DCB& d) { d.StopBits = 3; },
                        +[](DCB& d) { d.ByteSize = 9; }, +[](DCB& d) { d.Parity = 'x'; }}) {
        DCB bad = good;
        change(bad);
        EXPECT_LT(port_.SetCommState(bad), 0);
    }
    termios held{};
    ASSERT_EQ(tcgetattr(terminal_->Slave(), &held), 0);
    EXPECT_EQ(cfgetospeed(&held), static_cast<speed_t>(B2400));
    EXPECT_EQ(held.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(port_.CloseComm(id), 0);
}

// Two names of one terminal: whichever opens it second is refused, root or
// not, and learns who holds it; once the first lets go, it opens.
TEST_F(TerminalPort, TheLockHoldsTheDeviceWhateverItsName) {
    const QTemporaryDir dir;
    const QString link = dir.filePath("supply");
    ASSERT_TRUE(QFile::link(QString::fromStdString(terminal_->SlavePath()), link));
    for (const bool linkFirst : {true, false}) {
        SCOPED_TRACE(linkFirst ? "the link first" : "the terminal's own name first");
        const std::string first = linkFirst ? link.toStdString() : terminal_->SlavePath();
        const std::string second = linkFirst ? terminal_->SlavePath() : link.toStdString();
        const ScopedEnv com1("ZELTRIK_COM1", first);
        const ScopedEnv com3("ZELTRIK_COM3", second);
        const int holder = port_.OpenComm("COM1", kRxQueue, kTxQueue);
        ASSERT_GE(holder, 0);
        PosixCommPort other;

        EXPECT_EQ(port_.OpenComm("COM3", kRxQueue, kTxQueue), IE_OPEN);
        EXPECT_EQ(other.OpenComm("COM3", kRxQueue, kTxQueue), IE_OPEN);

        const std::string held = LockFilesAreKept() ? " (process " + std::to_string(getpid()) + ")" : "";
        EXPECT_EQ(other.OpenFailureNote(),
                  "cannot open COM3 (" + second + "): the port is in use by another program" + held + "\n");
        ASSERT_EQ(port_.CloseComm(holder), 0);
        const int id = other.OpenComm("COM3", kRxQueue, kTxQueue);
        EXPECT_GE(id, 0);
        EXPECT_EQ(other.CloseComm(id), 0);
    }
}

// A process that has ended, for a lock file it left behind.
pid_t EndedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

void WriteLockFile(const std::string& file, pid_t pid) {
    QFile lock(QString::fromStdString(file));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lock.write(QByteArray::number(pid).rightJustified(10, ' ') + '\n');
}

// A live process that has the terminal open without an flock, as another
// serial program that keeps the port by its lock file alone would; run by
// user, once it has the terminal open, when one is given.
class DeviceHolder {
public:
    explicit DeviceHolder(const std::string& path, std::optional<uid_t> user = std::nullopt) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        EXPECT_EQ(pipe(release_), 0);
        pid_ = fork();
        if (pid_ == 0) {
            close(release_[1]);  // the parent's end: its close lets this process go
            const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const bool asUser = !user || (setresgid(*user, *user, *user) == 0 && setresuid(*user, *user, *user) == 0);
            char c = fd >= 0 && asUser ? 'y' : 'n';
            if (write(ready[1], &c, 1) == 1) (void)!read(release_[0], &c, 1);
            _exit(0);
        }
        char opened = 'n';
        EXPECT_EQ(read(ready[0], &opened, 1), 1);
        EXPECT_EQ(opened, 'y');
        close(ready[0]);
        close(ready[1]);
    }
    ~DeviceHolder() {
        close(release_[1]);
        waitpid(pid_, nullptr, 0);
        close(release_[0]);
    }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
};

// Other serial programs keep the port with the lock file alone; one left by
// a program that has ended, or that no longer has the device open (terminal
// numbers come round again), keeps nobody off. A port's lock file names this
// process while it holds the port, and goes with it.
TEST_F(TerminalPort, ALockFileKeepsThePortWhileItsProcessHasTheDeviceOpen) {
    if (!LockFilesAreKept()) GTEST_SKIP() << kLockDirectory << " cannot be written here";
    // It names a live process: never left behind to keep others off this terminal.
    struct Remove {
        std::string file;
        ~Remove() { unlink(file.c_str()); }
    } const remove{LockFile()};
    {
        const DeviceHolder holder(terminal_->SlavePath());
        WriteLockFile(LockFile(), holder.Pid());
        EXPECT_EQ(OpenCom2(), IE_OPEN);
        EXPECT_EQ(port_.OpenFailureNote(), "cannot open COM2 (" + terminal_->SlavePath() +
                                               "): the port is in use by another program (process " +
                                               std::to_string(holder.Pid()) + ")\n");
    }
    for (const pid_t stale : {EndedProcess(), getppid()}) {
        WriteLockFile(LockFile(), stale);
        const int id = OpenCom2();
        ASSERT_GE(id, 0) << "a lock file of process " << stale;
        QFile lock(QString::fromStdString(LockFile()));
        ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
        EXPECT_EQ(lock.readAll().trimmed().toLong(), getpid());
        EXPECT_EQ(port_.CloseComm(id), 0);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(LockFile())));
    }
}

// Another user's program keeps the port by its lock file. A panel run by an
// unprivileged user may neither signal that process nor read its descriptors,
// and must take it to hold the device: it keeps off.
TEST_F(TerminalPort, AnotherUsersLockFileKeepsAnUnprivilegedPanelOff) {
    if (!LockFilesAreKept()) GTEST_SKIP() << kLockDirectory << " cannot be written here";
    if (geteuid() != 0) GTEST_SKIP() << "only root can run a process as another user";
    struct Remove {
        std::string file;
        ~Remove() { unlink(file.c_str()); }
    } const remove{LockFile()};
    // The panel's user may open the terminal: only the lock keeps it off.
    ASSERT_EQ(chmod(terminal_->SlavePath().c_str(), 0666), 0);
    constexpr uid_t kOtherUser = 4242;
    const DeviceHolder holder(terminal_->SlavePath(), kOtherUser);
    WriteLockFile(LockFile(), holder.Pid());
    const Unprivileged user;
    ASSERT_TRUE(user.Active());
    EXPECT_EQ(OpenCom2(), IE_OPEN);
    EXPECT_EQ(port_.OpenFailureNote(), "cannot open COM2 (" + terminal_->SlavePath() +
                                           "): the port is in use by another program (process " +
                                           std::to_string(holder.Pid()) + ")\n");
}

// Bytes the device does not take yet count against the queue, and leave in
// order once it has room.
TEST_F(TerminalPort, BytesTheLineHoldsBackFillTheQueueAndLeaveWhenItMovesAgain) {
    const int id = OpenCom2();
    ASSERT_GE(id, 0);
    terminal_->StopTheLine();
    std::string sent;
    for (unsigned i = 0; i < kTxQueue; ++i) {
        sent += static_cast<char>('a' + i % 26);
        ASSERT_EQ(port_.TransmitCommChar(id, sent.back()), 0) << i;
        QCoreApplication::processEvents();
    }
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    EXPECT_NE(port_.TransmitCommChar(id, '!'), 0);

    terminal_->RestartTheLine();
    EXPECT_EQ(ReadMaster(sent.size()), sent);
    EXPECT_EQ(port_.TransmitCommChar(id, '.'), 0);
    EXPECT_EQ(port_.CloseComm(id), 0);
}

enum class MeetsTheLoss { ByReading, BySending };

class GoneDevice : public TerminalPort, public ::testing::WithParamInterface<MeetsTheLoss> {};

// The other end closed: a read or a send finds the device gone. Nothing more
// is taken, reads fail, and the device is let go of.
TEST_P(GoneDevice, AClosedFarEndIsGoneAndLetGoOf) {
    const int id = OpenCom2();
    ASSERT_GE(id, 0);
    const std::string lockFile = LockFile();
    char byte = 0;
    EXPECT_EQ(port_.ReadComm(id, &byte, 1), 0);
    EXPECT_FALSE(port_.IsGone(id));

    terminal_.reset();
    if (GetParam() == MeetsTheLoss::ByReading) {
        EXPECT_TRUE(TurnUntil([&] { return port_.ReadComm(id, &byte, 1) < 0; }));
    } else {
        ASSERT_EQ(port_.TransmitCommChar(id, 'V'), 0);
        EXPECT_TRUE(TurnUntil([&] { return port_.IsGone(id); }));
    }

    EXPECT_TRUE(port_.IsGone(id));
    EXPECT_NE(port_.TransmitCommChar(id, 'V'), 0);
    EXPECT_LT(port_.ReadComm(id, &byte, 1), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(lockFile)));
    EXPECT_EQ(port_.CloseComm(id), 0);
    EXPECT_FALSE(port_.IsGone(id));
}

INSTANTIATE_TEST_SUITE_P(Losses, GoneDevice, ::testing::Values(MeetsTheLoss::ByReading, MeetsTheLoss::BySending),
                         [](const auto& info) {
                             return std::string(info.param == MeetsTheLoss::ByReading ? "ByReading" : "BySending");
                         });

}  // namespace

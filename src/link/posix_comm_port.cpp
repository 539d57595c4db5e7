#include "link/posix_comm_port.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include "link/device_lock.h"
#include "link/port_table.h"
#include "protocol/comm_settings.h"

namespace {

int SlotOf(std::string_view name) {
    return SlotOfName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

int OpenError(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO: return IE_BADID;
        case EACCES:
        case EPERM:
        case EBUSY: return IE_OPEN;
        default: return IE_HARDWARE;
    }
}

// The bytes the device has taken and not yet sent on: a serial port's driver
// counts them, a pseudo-terminal's reports none.
std::size_t HeldByDevice(int fd) {
    int count = 0;
    return ioctl(fd, TIOCOUTQ, &count) == 0 && count > 0 ? static_cast<std::size_t>(count) : 0;
}

// Errors after which nothing will ever pass the descriptor again.
bool DeviceLost(int error) { return error != EAGAIN && error != EWOULDBLOCK && error != EINTR; }

// The group whose members may read and write the device, when this user may
// not; empty when joining a group would not help (the device's group may not
// use it either).
std::string GroupThatMayUse(const std::string& device) {
    if (faccessat(AT_FDCWD, device.c_str(), R_OK | W_OK, AT_EACCESS) == 0 || errno != EACCES) return {};
    struct stat st;
    if (stat(device.c_str(), &st) != 0) return {};
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return {};
    const group* owner = getgrgid(st.st_gid);
    return owner ? owner->gr_name : std::string();
}

// The box names only the port: the note says which device was tried, why it
// was refused and, where it helps, what to do.
std::string Refusal(const char* name, const std::string& device, const std::string& reason) {
    return std::string("cannot open ") + name + " (" + device + "): " + reason + "\n";
}

std::string WhyOpenFailed(const char* name, const std::string& device, int error) {
    std::string note = Refusal(name, device, std::strerror(error));
    if (error == EACCES) {
        const std::string group = GroupThatMayUse(device);
        if (!group.empty()) note += "add your user to the group \"" + group + "\" and log in again\n";
    }
    return note;
}

std::string InUse(const char* name, const std::string& device, long holder) {
    std::string reason = "the port is in use by another program";
    if (holder > 0) reason += " (process " + std::to_string(holder) + ")";
    return Refusal(name, device, reason);
}

struct Rate {
    std::uint32_t baud;
    speed_t speed;
};

constexpr Rate kRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};

// The parts of the line settings that dcb decides.
constexpr tcflag_t kLineFlags = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS;
constexpr tcflag_t kSoftwareFlow = IXON | IXOFF;

// The terminal settings of dcb on top of the raw mode; false for one the line has no form for.
bool LineSettings(const DCB& dcb, termios& tio) {
    const Rate* rate =
        std::find_if(std::begin(kRates), std::end(kRates), [&](const Rate& r) { return r.baud == dcb.BaudRate; });
    if (rate == std::end(kRates) || dcb.ByteSize < 5 || dcb.ByteSize > 8) return false;
    if (dcb.StopBits != 1 && dcb.StopBits != 2) return false;  // no terminal has one and a half
    tcflag_t line = kSizes[dcb.ByteSize - 5] | (dcb.StopBits == 2 ? CSTOPB : 0);
    switch (dcb.Parity) {
        case 'n': break;
        case 'e': line |= PARENB; break;
        case 'o': line |= PARENB | PARODD; break;
        case 'm': line |= PARENB | CMSPAR | PARODD; break;
        case 's': line |= PARENB | CMSPAR; break;
        default: return false;
    }
    if (dcb.fOutxCtsFlow || dcb.fOutxDsrFlow) line |= CRTSCTS;
    tio.c_cflag = (tio.c_cflag & ~kLineFlags) | line | CLOCAL | CREAD;
    tio.c_iflag = (tio.c_iflag & ~kSoftwareFlow) | (dcb.fOutX || dcb.fInX ? kSoftwareFlow : 0);
    return cfsetispeed(&tio, rate->speed) == 0 && cfsetospeed(&tio, rate->speed) == 0;
}

// A terminal may take tcsetattr and keep only part of it: what it holds now must be what was asked.
bool Holds(const termios& held, const termios& wanted) {
    return (held.c_cflag & kLineFlags) == (wanted.c_cflag & kLineFlags) &&
           (held.c_iflag & kSoftwareFlow) == (wanted.c_iflag & kSoftwareFlow) &&
           cfgetispeed(&held) == cfgetispeed(&wanted) && cfgetospeed(&held) == cfgetospeed(&wanted);
}

}  // namespace

PosixCommPort::PosixCommPort() = default;

PosixCommPort::~PosixCommPort() {
    for (Slot& slot : slots_) Release(slot);
}

PosixCommPort::Slot* PosixCommPort::Open(int id) {
    if (id < 0 || id >= kPortCount || !slots_[id].open) return nullptr;
    return &slots_[id];
}

int PosixCommPort::OpenComm(const char* name, unsigned, unsigned txQueue) {
    openFailureNote_.clear();
    const int id = SlotOf(name);
    if (id < 0) return IE_BADID;
    if (slots_[id].open) return IE_OPEN;
    const std::string device = CurrentPort(id).path.toStdString();
    if (device.empty()) {
        openFailureNote_ = std::string("cannot open ") + name + ": the port it is bound to is not there\n";
        return IE_BADID;
    }
    // Non-blocking throughout: a read takes what has come, a write what fits.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        openFailureNote_ = WhyOpenFailed(name, device, error);
        return OpenError(error);
    }
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        const int error = errno;
        ::close(fd);
        openFailureNote_ = WhyOpenFailed(name, device, error);
        return IE_HARDWARE;
    }
    const DeviceLock lock = LockDevice(fd, device);
    if (!lock.taken) {
        ::close(fd);
        openFailureNote_ = InUse(name, device, lock.holder);
        return IE_OPEN;
    }
    // Raw bytes both ways. With VMIN 1 a read of a non-blocking descriptor
    // that finds nothing fails with EAGAIN, so that end of file means the
    // device has hung up.
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int error = errno;
        UnlockDevice(lock);
        ::close(fd);
        openFailureNote_ = WhyOpenFailed(name, device, error);
        return IE_HARDWARE;
    }
    Slot& slot = slots_[id];
    slot = Slot{};
    slot.open = true;
    slot.fd = fd;
    slot.name = name;
    slot.device = device;
    slot.lockFile = lock.lockFile;
    slot.txQueue = txQueue;
    // Bytes leave whenever the event loop turns: before it blocks, and as a
    // pass begins, since a pass that does not wait never blocks. A byte taken
    // since the last pass began holds them back: more of the same send come
    // between the program's own passes, and they leave together.
    if (auto* loop = QAbstractEventDispatcher::instance()) {
        slot.loopHooks = std::make_unique<QObject>();
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, slot.loopHooks.get(),
                         [this, id] { HandOver(slots_[id]); });
        QObject::connect(loop, &QAbstractEventDispatcher::awake, slot.loopHooks.get(), [this, id] {
            Slot& s = slots_[id];
            if (!s.takenInPass) HandOver(s);
            s.takenInPass = false;
        });
    }
    return id;
}

int PosixCommPort::BuildCommDCB(const char* settings, DCB& dcb) {
    if (ParseCommSettings(settings, dcb) < 0) return -1;
    // The settings belong to the port their string names.
    const std::string_view text(settings);
    dcb.Id = SlotOf(text.substr(0, text.find(':')));
    return 0;
}

int PosixCommPort::SetCommState(const DCB& dcb) {
    Slot* slot = Open(dcb.Id);
    if (!slot || slot->gone) return -1;
    termios before{};
    if (tcgetattr(slot->fd, &before) != 0) return -1;
    termios wanted = before;
    if (!LineSettings(dcb, wanted)) return -1;
    termios held{};
    if (tcsetattr(slot->fd, TCSANOW, &wanted) == 0 && tcgetattr(slot->fd, &held) == 0 && Holds(held, wanted)) return 0;
    // Taken in part is not taken: the line keeps what it had.
    tcsetattr(slot->fd, TCSANOW, &before);
    openFailureNote_ = Refusal(slot->name.c_str(), slot->device, "the device does not take the line settings");
    return -1;
}

int PosixCommPort::TransmitCommChar(int id, char c) {
    Slot* slot = Open(id);
    if (!slot) return -1;
    // The queue holds what waits here and what the device has not sent yet:
    // written on at once, its driver would take kilobytes. The device is
    // asked only when the most it may hold would refuse the byte: between our
    // writes its count only goes down.
    if (slot->gone) return 1;
    const auto fits = [slot](std::size_t held) { return slot->waiting.size() + held < slot->txQueue; };
    if (!slot->heldAtMost || !fits(*slot->heldAtMost)) slot->heldAtMost = HeldByDevice(slot->fd);
    if (!fits(*slot->heldAtMost)) return 1;
    slot->waiting += c;
    slot->takenInPass = true;
    return 0;
}

void PosixCommPort::HandOver(Slot& slot) {
    // While the device has no room, the notifier writes once it has.
    if (slot.waiting.empty() || slot.gone || (slot.room && slot.room->isEnabled())) return;
    WriteWaiting(slot);
}

void PosixCommPort::WriteWaiting(Slot& slot) {
    const ssize_t count = ::write(slot.fd, slot.waiting.data(), slot.waiting.size());
    if (count < 0 && DeviceLost(errno)) return Lose(slot, errno);
    if (count > 0) {
        slot.waiting.erase(0, static_cast<std::size_t>(count));
        if (slot.heldAtMost) *slot.heldAtMost += static_cast<std::size_t>(count);
    }
    const bool full = !slot.waiting.empty();
    if (full && !slot.room) {
        slot.room = std::make_unique<QSocketNotifier>(slot.fd, QSocketNotifier::Write);
        Slot* const s = &slot;
        QObject::connect(slot.room.get(), &QSocketNotifier::activated, slot.room.get(),
                         [this, s] { WriteWaiting(*s); });
    }
    if (slot.room) slot.room->setEnabled(full);
}

int PosixCommPort::GetCommError(int id) {
    Slot* slot = Open(id);
    if (!slot) return -1;
    return std::exchange(slot->error, 0);
}

int PosixCommPort::ReadComm(int id, char* buffer, int size) {
    Slot* slot = Open(id);
    if (!slot || slot->gone) return -1;
    const ssize_t count = ::read(slot->fd, buffer, static_cast<std::size_t>(std::max(size, 0)));
    if (count > 0) return static_cast<int>(count);
    if (count == 0 && size > 0) {
        Lose(*slot, EIO);  // end of file: the terminal has hung up
        return -1;
    }
    if (count < 0 && DeviceLost(errno)) {
        Lose(*slot, errno);
        return -1;
    }
    return 0;
}

bool PosixCommPort::IsGone(int id) {
    const Slot* slot = Open(id);
    return slot && slot->gone;
}

void PosixCommPort::Lose(Slot& slot, int error) {
    // A device that has gone keeps signalling its descriptor: let go of it so
    // that the loop goes quiet. The identifier stays in use, bytes are refused
    // and reads fail, until the channel closes it. The notifier may be in the
    // middle of its signal: it is only switched off here.
    if (slot.room) slot.room->setEnabled(false);
    Unlock(slot);
    slot.gone = true;
    slot.waiting.clear();
    slot.error = error;
}

void PosixCommPort::Unlock(Slot& slot) {
    if (slot.fd < 0) return;
    UnlockDevice(DeviceLock{true, 0, slot.lockFile});
    ::close(slot.fd);
    slot.fd = -1;
}

void PosixCommPort::Release(Slot& slot) {
    slot.room.reset();
    slot.loopHooks.reset();
    Unlock(slot);
    slot = Slot{};
}

int PosixCommPort::CloseComm(int id) {
    Slot* slot = Open(id);
    if (!slot) return -1;
    // Bytes sent just before the close still leave.
    if (!slot->gone && !slot->waiting.empty()) WriteWaiting(*slot);
    Release(*slot);
    return 0;
}

std::uint32_t PosixCommPort::GetCurrentTime() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

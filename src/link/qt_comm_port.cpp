#include "link/qt_comm_port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QString>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "link/comm_settings.h"
#include "link/port_table.h"

namespace {

int SlotOf(std::string_view name) {
    return SlotOfName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

// A pseudo-terminal whose other end has closed reads as end of file, which
// Qt reports as a read error: the hang-up tells it from a passing one.
bool HungUp(QSerialPort& port) {
#ifdef Q_OS_UNIX
    pollfd ready{static_cast<int>(port.handle()), POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLHUP) != 0;
#else
    Q_UNUSED(port);
    return false;
#endif
}

int OpenError(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::DeviceNotFoundError: return IE_BADID;
        case QSerialPort::PermissionError: return IE_OPEN;  // also what a port held by another process gives
        default: return IE_HARDWARE;
    }
}

// The group whose members may read and write the device, when this user may
// not; empty when joining a group would not help (the port is held by another
// program, or the device's group may not use it either).
std::string GroupThatMayUse(const QByteArray& device) {
#ifdef Q_OS_UNIX
    if (faccessat(AT_FDCWD, device.constData(), R_OK | W_OK, AT_EACCESS) == 0 || errno != EACCES) return {};
    struct stat st;
    if (stat(device.constData(), &st) != 0) return {};
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return {};
    const group* owner = getgrgid(st.st_gid);
    return owner ? owner->gr_name : std::string();
#else
    return {};
#endif
}

// The box names only the port: the note says which device was tried, why the
// system refused it and, where it helps, what to do.
std::string WhyOpenFailed(const char* name, const QString& path, const QSerialPort& port) {
    const QByteArray device = path.toLocal8Bit();
    std::string note = std::string("zeltrik: cannot open ") + name + " (" + device.toStdString() +
                       "): " + port.errorString().toStdString() + "\n";
    if (port.error() == QSerialPort::PermissionError) {
        const std::string group = GroupThatMayUse(device);
        if (!group.empty()) note += "add your user to the group \"" + group + "\" and log in again\n";
    }
    return note;
}

bool SetParity(QSerialPort& port, char parity) {
    switch (parity) {
        case 'n': return port.setParity(QSerialPort::NoParity);
        case 'e': return port.setParity(QSerialPort::EvenParity);
        case 'o': return port.setParity(QSerialPort::OddParity);
        case 'm': return port.setParity(QSerialPort::MarkParity);
        case 's': return port.setParity(QSerialPort::SpaceParity);
        default: return false;
    }
}

bool SetStopBits(QSerialPort& port, std::uint8_t stopBits) {
    switch (stopBits) {
        case 1: return port.setStopBits(QSerialPort::OneStop);
        case 2: return port.setStopBits(QSerialPort::TwoStop);
        case kOneAndHalfStopBits: return port.setStopBits(QSerialPort::OneAndHalfStop);
        default: return false;
    }
}

bool SetDataBits(QSerialPort& port, std::uint8_t byteSize) {
    if (byteSize < 5 || byteSize > 8) return false;
    return port.setDataBits(static_cast<QSerialPort::DataBits>(byteSize));
}

QSerialPort::FlowControl FlowOf(const DCB& dcb) {
    if (dcb.fOutxCtsFlow || dcb.fOutxDsrFlow) return QSerialPort::HardwareControl;
    if (dcb.fOutX || dcb.fInX) return QSerialPort::SoftwareControl;
    return QSerialPort::NoFlowControl;
}

// Received bytes are only wanted at the poll tick, which takes them from the
// device itself: with the port's read notification off, the bytes of a reply
// do not wake the loop as they come in. The port turns it on again whenever
// its own buffer is read.
void StopReadNotification(QSerialPort& port) {
    for (QSocketNotifier* notifier : port.findChildren<QSocketNotifier*>())
        if (notifier->type() == QSocketNotifier::Read) notifier->setEnabled(false);
}

// Reads what waits in the device without waiting and without the port's
// notifiers: the count, 0 when nothing came, -1 on an error the port must see.
qint64 ReadDevice(QSerialPort& port, char* buffer, qint64 size) {
#ifdef Q_OS_UNIX
    const ssize_t count = ::read(port.handle(), buffer, static_cast<std::size_t>(size));
    if (count >= 0) return count;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
#else
    return -1;
#endif
}

// Hands bytes to the device itself: how many it took.
qint64 WriteDevice(QSerialPort& port, const std::string& bytes) {
#ifdef Q_OS_UNIX
    const ssize_t count = ::write(port.handle(), bytes.data(), bytes.size());
    return count > 0 ? count : 0;
#else
    return 0;
#endif
}

// The bytes sent since the loop last turned go to the device in one write,
// and the loop need not wake again to flush them. The port's own queue keeps
// what the device will not take yet, and meets the device's errors.
void HandOver(QSerialPort& port, std::string& taken) {
    if (!taken.empty() && port.isOpen()) {
        const qint64 direct = port.bytesToWrite() == 0 ? WriteDevice(port, taken) : 0;
        const auto size = static_cast<qint64>(taken.size());
        if (direct < size) port.write(taken.data() + direct, size - direct);
    }
    taken.clear();
}

}  // namespace

QtCommPort::QtCommPort() = default;

QtCommPort::~QtCommPort() = default;

QSerialPort* QtCommPort::Open(int id) const {
    if (id < 0 || id >= kPortCount) return nullptr;
    return slots_[id].port.get();
}

int QtCommPort::OpenComm(const char* name, unsigned, unsigned txQueue) {
    openFailureNote_.clear();
    const int slot = SlotOf(name);
    if (slot < 0) return IE_BADID;
    if (slots_[slot].port) return IE_OPEN;
    const QString path = CurrentPort(slot).path;
    if (path.isEmpty()) {
        openFailureNote_ = std::string("zeltrik: cannot open ") + name + ": the port it is bound to is not there\n";
        return IE_BADID;
    }
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(path);
    if (!port->open(QIODevice::ReadWrite)) {
        openFailureNote_ = WhyOpenFailed(name, path, *port);
        return OpenError(port->error());
    }
    // A device that has gone away keeps signalling its descriptors: close it so
    // the event loop goes quiet. The identifier stays in use, bytes are refused
    // and reads fail, until the channel closes it.
    QSerialPort* raw = port.get();
    QObject::connect(raw, &QSerialPort::errorOccurred, raw, [raw](QSerialPort::SerialPortError error) {
        if (error == QSerialPort::ResourceError || (error == QSerialPort::ReadError && HungUp(*raw))) raw->close();
    });
    // Should a byte get into the port's buffer before its notification is
    // off, the next ones wait in the device.
    raw->setReadBufferSize(1);
    StopReadNotification(*raw);
    // Bytes leave whenever the event loop turns: before it blocks, and as a
    // pass begins, since a pass that does not wait never blocks. A byte taken
    // since the last pass began holds them back: more of the same send come
    // between the program's own passes, and they leave together.
    if (auto* loop = QAbstractEventDispatcher::instance()) {
        QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, raw,
                         [this, slot] { HandOver(*slots_[slot].port, slots_[slot].taken); });
        QObject::connect(loop, &QAbstractEventDispatcher::awake, raw, [this, slot] {
            Slot& s = slots_[slot];
            if (!s.takenInPass) HandOver(*s.port, s.taken);
            s.takenInPass = false;
        });
    }
    slots_[slot] = {std::move(port), txQueue, {}, false};
    return slot;
}

int QtCommPort::BuildCommDCB(const char* settings, DCB& dcb) {
    if (ParseCommSettings(settings, dcb) < 0) return -1;
    // The settings belong to the port their string names.
    const std::string_view text(settings);
    dcb.Id = SlotOf(text.substr(0, text.find(':')));
    return 0;
}

int QtCommPort::SetCommState(const DCB& dcb) {
    QSerialPort* port = Open(dcb.Id);
    if (!port) return -1;
    const bool applied = port->setBaudRate(static_cast<qint32>(dcb.BaudRate)) && SetDataBits(*port, dcb.ByteSize) &&
                         SetParity(*port, dcb.Parity) && SetStopBits(*port, dcb.StopBits) &&
                         port->setFlowControl(FlowOf(dcb));
    return applied ? 0 : -1;
}

int QtCommPort::TransmitCommChar(int id, char c) {
    QSerialPort* port = Open(id);
    if (!port) return -1;
    Slot& slot = slots_[id];
    const auto queued = port->bytesToWrite() + static_cast<qint64>(slot.taken.size());
    if (!port->isOpen() || queued >= static_cast<qint64>(slot.txQueue)) return 1;
    slot.taken += c;
    slot.takenInPass = true;
    return 0;
}

int QtCommPort::GetCommError(int id) {
    QSerialPort* port = Open(id);
    if (!port) return -1;
    const int error = port->error();
    port->clearError();
    return error;
}

int QtCommPort::ReadComm(int id, char* buffer, int size) {
    QSerialPort* port = Open(id);
    if (!port || !port->isOpen()) return -1;
    // What the port has buffered came first.
    const qint64 buffered = std::min<qint64>(port->bytesAvailable(), size);
    qint64 count = buffered > 0 ? port->read(buffer, buffered) : 0;
    if (count < 0) return -1;
    bool portRead = buffered > 0;
    if (count < size) {
        const qint64 more = ReadDevice(*port, buffer + count, size - count);
        if (more > 0) {
            count += more;
        } else {
            // Nothing read may be a device that has gone (a hung-up terminal
            // reads as empty): the port's own wait tells, and reports it.
            port->waitForReadyRead(0);
            portRead = true;
        }
    }
    if (portRead && port->isOpen()) StopReadNotification(*port);
    return static_cast<int>(count);
}

bool QtCommPort::IsGone(int id) {
    const QSerialPort* port = Open(id);
    return port && !port->isOpen();
}

int QtCommPort::CloseComm(int id) {
    QSerialPort* port = Open(id);
    if (!port) return -1;
    HandOver(*port, slots_[id].taken);
    port->close();
    slots_[id] = {};
    return 0;
}

std::uint32_t QtCommPort::GetCurrentTime() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

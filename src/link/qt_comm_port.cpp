#include "link/qt_comm_port.h"

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QSerialPort>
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

// The slot of "COM1".."COM4", or -1.
int SlotOf(std::string_view name) {
    for (int slot = 0; slot < QtCommPort::kPortCount; ++slot)
        if (name == "COM" + std::to_string(slot + 1)) return slot;
    return -1;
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
    // Received bytes are only wanted at the poll tick: past one buffered byte
    // they wait in the device, so a byte-by-byte line does not wake the loop
    // for each of them.
    raw->setReadBufferSize(1);
    slots_[slot] = {std::move(port), txQueue};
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
    if (!port->isOpen() || port->bytesToWrite() >= static_cast<qint64>(slots_[id].txQueue)) return 1;
    return port->write(&c, 1) == 1 ? 0 : -1;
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
    // Take what is buffered, then what waits in the device, without waiting.
    qint64 count = port->read(buffer, size);
    if (count < 0) return -1;
    if (count < size) {
        port->setReadBufferSize(size - count);
        if (port->waitForReadyRead(0)) {
            const qint64 more = port->read(buffer + count, size - count);
            if (more > 0) count += more;
        }
        port->setReadBufferSize(1);
    }
    return static_cast<int>(count);
}

bool QtCommPort::IsGone(int id) {
    const QSerialPort* port = Open(id);
    return port && !port->isOpen();
}

int QtCommPort::CloseComm(int id) {
    QSerialPort* port = Open(id);
    if (!port) return -1;
    port->close();
    slots_[id] = {};
    return 0;
}

std::uint32_t QtCommPort::GetCurrentTime() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

#include "link/port_table.h"

#include <utility>

#include <QSerialPortInfo>
#include <QtGlobal>

namespace {

QString HexId(quint16 id) { return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')); }

PortBindings& Installed() {
    static PortBindings bindings;
    return bindings;
}

// Every port the system's serial port enumeration knows.
QList<SystemPort> ListSystemPorts() {
    QList<SystemPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SystemPort port{info.systemLocation(), info.description(), info.manufacturer(), {}, info.serialNumber()};
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            port.usbId = HexId(info.vendorIdentifier()) + QLatin1Char(':') + HexId(info.productIdentifier());
        ports << port;
    }
    return ports;
}

PortLister& Lister() {
    static PortLister lister = ListSystemPorts;
    return lister;
}

// The device the slot's environment variable names, or nothing.
QString FromEnvironment(int slot) { return qEnvironmentVariable(EnvironmentVariable(slot).toLatin1().constData()); }

}  // namespace

QString BoundPath(const PortIdentity& identity, const QList<SystemPort>& present) {
    if (identity.usbId.isEmpty()) return identity.path;
    QString found;
    for (const SystemPort& port : present) {
        if (port.usbId != identity.usbId || port.serialNumber != identity.serialNumber) continue;
        // Twin adapters without serial numbers: the one on the old path, if it is still there.
        if (port.path == identity.path) return port.path;
        if (found.isEmpty()) found = port.path;
    }
    return found;
}

QList<SystemPort> SystemPorts() { return Lister()(); }

void SetPortLister(PortLister lister) { Lister() = lister ? std::move(lister) : ListSystemPorts; }

PortIdentity IdentityOf(const SystemPort& port) {
    if (port.usbId.isEmpty()) return {{}, {}, port.path};
    return {port.usbId, port.serialNumber, port.path};
}

QString Describe(const PortIdentity& identity) {
    if (identity.usbId.isEmpty()) return identity.path;
    if (identity.serialNumber.isEmpty()) return identity.usbId;
    return identity.usbId + QStringLiteral(" serial ") + identity.serialNumber;
}

QString PortName(int slot) { return QStringLiteral("COM%1").arg(slot + 1); }

int SlotOfName(QStringView name) {
    for (int slot = 0; slot < kPortNames; ++slot)
        if (name == PortName(slot)) return slot;
    return -1;
}

// ./run, the manual's examples and users' scripts set these names.
QString EnvironmentVariable(int slot) { return QStringLiteral("ZELTRIK_COM%1").arg(slot + 1); }

QString DefaultDevicePath(int slot) { return QStringLiteral("/dev/ttyS%1").arg(slot); }

PortChoice ChoosePort(int slot, const PortBindings& bindings, const QList<SystemPort>& present) {
    const QString chosen = FromEnvironment(slot);
    if (!chosen.isEmpty()) return {chosen, PortSource::Environment};
    const std::optional<PortIdentity>& binding = bindings[static_cast<std::size_t>(slot)];
    if (binding) return {BoundPath(*binding, present), PortSource::Binding};
    return {DefaultDevicePath(slot), PortSource::Default};
}

const PortBindings& BindingsInForce() { return Installed(); }

void SetBindingsInForce(const PortBindings& bindings) { Installed() = bindings; }

PortChoice CurrentPort(int slot) {
    const std::optional<PortIdentity>& binding = Installed()[static_cast<std::size_t>(slot)];
    // Listing the system's ports takes a walk through sysfs: only for a USB
    // binding that no environment variable overrides.
    const bool needsList = binding && !binding->usbId.isEmpty() && FromEnvironment(slot).isEmpty();
    return ChoosePort(slot, Installed(), needsList ? SystemPorts() : QList<SystemPort>{});
}

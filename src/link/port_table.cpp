#include "link/port_table.h"

#include <utility>

#include <QtGlobal>

#include "diagnostics/diagnose.h"
#include "modules/module_loader.h"

namespace {

PortBindings& Installed() {
    static PortBindings bindings;
    return bindings;
}

// Empty: the system's own, from the port list's module.
PortLister& Lister() {
    static PortLister lister;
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

// ZELTRIK_PORTS_MODULE_NAME comes from the build: the module's file name.
std::optional<QList<SystemPort>> ListedPorts(QString& why) {
    if (Lister()) return Lister()();
    const auto list =
        LoadModuleEntry<ListSystemPortsFunction>(QStringLiteral(ZELTRIK_PORTS_MODULE_NAME), kListSystemPortsName, why);
    if (!list) return std::nullopt;
    return list();
}

QList<SystemPort> SystemPorts() {
    QString why;
    if (auto ports = ListedPorts(why)) return *std::move(ports);
    // A USB binding asks at every reconnect: once is enough.
    static bool told = false;
    if (!std::exchange(told, true)) Diagnose(PortListUnavailableText(why).toStdString());
    return {};
}

QString PortListUnavailableText(const QString& why) {
    return QStringLiteral("the serial ports cannot be listed: %1").arg(why);
}

void SetPortLister(PortLister lister) { Lister() = std::move(lister); }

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

// Which device each of COM1..COM4 opens, and why: the environment variable
// ZELTRIK_COMn wins over a stored binding, a binding over the default. The
// open and the port list both ask here.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QList>
#include <QString>

inline constexpr int kPortNames = 4;  // COM1..COM4

// A serial port the system has, with what it tells of it ("" where it does not).
struct SystemPort {
    QString path;
    QString description;
    QString manufacturer;
    QString usbId;  // vendor:product, four hex digits each
    QString serialNumber;
};

// The ports there now, from the lister in force; none, and why, when the
// system's list cannot be had (its module is missing).
std::optional<QList<SystemPort>> ListedPorts(QString& why);
// The same, empty when it cannot be had, which it tells on standard error once.
QList<SystemPort> SystemPorts();
QString PortListUnavailableText(const QString& why);
// The port list's module's entry, and the type the port table calls it through.
using ListSystemPortsFunction = QList<SystemPort> (*)();
inline constexpr char kListSystemPortsName[] = "ZeltrikListSystemPorts";
// What lists the system's ports; an empty one puts back the system's own.
using PortLister = std::function<QList<SystemPort>()>;
void SetPortLister(PortLister lister);

// What a binding keeps of a port: its USB identity where the system reports
// one, so the port is found again under another name, else its path.
struct PortIdentity {
    QString usbId;
    QString serialNumber;
    QString path;
    bool operator==(const PortIdentity&) const = default;
};

PortIdentity IdentityOf(const SystemPort& port);
// "0403:6001 serial A10K3P2Q" or the path.
QString Describe(const PortIdentity& identity);

// Slot n binds COM(n+1); empty: the default.
using PortBindings = std::array<std::optional<PortIdentity>, kPortNames>;

// The device a binding names now; empty when its USB identity is not among present.
QString BoundPath(const PortIdentity& identity, const QList<SystemPort>& present);

enum class PortSource { Default, Binding, Environment };

struct PortChoice {
    QString path;  // empty: the bound device is not there
    PortSource source;
};

QString PortName(int slot);             // "COM1"
int SlotOfName(QStringView name);       // 0 for "COM1", -1 for no port's name
QString EnvironmentVariable(int slot);  // "ZELTRIK_COM1"
QString DefaultDevicePath(int slot);

// present is only looked at for a binding by USB identity.
PortChoice ChoosePort(int slot, const PortBindings& bindings, const QList<SystemPort>& present);

// The bindings the opens follow; none until the program installs the stored ones.
const PortBindings& BindingsInForce();
void SetBindingsInForce(const PortBindings& bindings);
// ChoosePort with the bindings in force and the ports there now.
PortChoice CurrentPort(int slot);

/*
 * Builds the text that shows which serial ports exist and what each of COM1..COM4 would open.
 * ListPortsCommand gets the system's ports, loads the stored bindings and passes both to
 * ListPorts, which writes the ports first and then one line per slot. The check for a device is
 * passed in, so the lines can be built without asking the file system.
 */
#include "ports/port_list.h"

#include <QFileInfo>
#include <QStringList>

#include "diagnostics/diagnose.h"
#include "ports/bindings_file.h"

namespace {

// The Binding case dereferences the slot's entry, so bindings must be the same set ChoosePort was
// given.
QString SourceText(int slot, PortSource source, const PortBindings& bindings) {
    switch (source) {
        case PortSource::Environment: return QStringLiteral("environment variable ") + EnvironmentVariable(slot);
        case PortSource::Binding:
            return QStringLiteral("binding ") + Describe(*bindings[static_cast<std::size_t>(slot)]);
        case PortSource::Default: break;
    }
    return QStringLiteral("default");
}

QString ChoiceLine(int slot, const PortBindings& bindings, const QList<SystemPort>& present,
                   const DeviceCheck& isThere) {
    const PortChoice choice = ChoosePort(slot, bindings, present);
    QString device = choice.path;
    // With an empty path there is nothing to check, so the mark stands in place of the device
    // instead of after it.
    if (device.isEmpty())
        device = QStringLiteral("(not there)");
    else if (!isThere(device))
        device += QStringLiteral(" (not there)");
    return PortName(slot) + QStringLiteral("  ") + device + QStringLiteral("  (") +
           SourceText(slot, choice.source, bindings) + QStringLiteral(")");
}

}  // namespace

QString PortLine(const SystemPort& port) {
    QStringList known;
    // Empty parts are dropped before the join, so a port with only a USB id reads "/dev/ttyUSB0
    // 0403:6001", with no stray commas.
    for (const QString& part : {port.description, port.manufacturer, port.usbId})
        if (!part.isEmpty()) known << part;
    if (!port.serialNumber.isEmpty()) known << QStringLiteral("serial ") + port.serialNumber;
    if (known.isEmpty()) return port.path;
    return port.path + QStringLiteral("  ") + known.join(QStringLiteral(", "));
}

QStringList SystemPortLines(const QList<SystemPort>& present) {
    if (present.isEmpty()) return {QStringLiteral("No serial ports found.")};
    QStringList lines;
    for (const SystemPort& port : present) lines << PortLine(port);
    return lines;
}

bool DeviceIsThere(const QString& path) { return QFileInfo::exists(path); }

void ListPorts(std::ostream& out, const QList<SystemPort>& present, const PortBindings& bindings,
               const DeviceCheck& isThere) {
    for (const QString& line : SystemPortLines(present)) out << line.toStdString() << '\n';
    for (int slot = 0; slot < kPortNames; ++slot)
        out << ChoiceLine(slot, bindings, present, isThere).toStdString() << '\n';
}

int ListPortsCommand(std::ostream& out, std::ostream& err) {
    QString why;
    const std::optional<QList<SystemPort>> present = ListedPorts(why);
    // Only a failed listing ends here; an empty list goes on and still shows the four slots.
    if (!present) {
        Diagnose(PortListUnavailableText(why).toStdString(), err);
        return kListUnavailable;
    }
    ListPorts(out, *present, LoadBindingsOrWarn(BindingsFilePath(), err), DeviceIsThere);
    return 0;
}

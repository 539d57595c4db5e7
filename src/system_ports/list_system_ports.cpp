#include "system_ports/list_system_ports.h"

#include <cstdio>

#include <QSerialPortInfo>
#include <QString>

namespace {

// With the C library's own formatting: a module that calls nothing of it is
// one lintian takes for built wrong.
QString HexId(quint16 id) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id));
    return QString::fromLatin1(text);
}

}  // namespace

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

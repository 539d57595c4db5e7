// The system's serial ports and what COM1..COM4 open, as text: the port list
// of the command line and the lines of the Ports dialog.
#pragma once

#include <functional>
#include <ostream>

#include <QList>
#include <QString>
#include <QStringList>

#include "link/port_table.h"

// "/dev/ttyUSB0  FT232R USB UART, FTDI, 0403:6001, serial A10K3P2Q"
QString PortLine(const SystemPort& port);
// A line each, or one that says there is none.
QStringList SystemPortLines(const QList<SystemPort>& present);

// Whether a device path leads to something now.
using DeviceCheck = std::function<bool(const QString& path)>;
bool DeviceIsThere(const QString& path);

// Those lines, then what COM1..COM4 open and why, a device that is not there marked so:
// "COM3  /dev/ttyUSB1  (binding 0403:6001 serial A10K3P2Q)", "COM1  /dev/ttyS0 (not there)  (default)"
void ListPorts(std::ostream& out, const QList<SystemPort>& present, const PortBindings& bindings,
               const DeviceCheck& isThere);
// The exit status when the system's ports cannot be listed, as for a command
// line that cannot be carried out.
inline constexpr int kListUnavailable = 2;
// --list-ports: the stored bindings with the ports there now; the exit status.
int ListPortsCommand(std::ostream& out, std::ostream& err);

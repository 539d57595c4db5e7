// Every serial port the system's enumeration knows, on Qt SerialPort.
#pragma once

#include <QList>

#include "link/port_table.h"

QList<SystemPort> ListSystemPorts();

// The lasting port bindings: an INI file of their own, apart from ZELTRIK.CFG.
//
//   [COM3]
//   usb=0403:6001
//   serial=A10K3P2Q
//   path=/dev/ttyUSB0
#pragma once

#include <ostream>

#include <QString>

#include "link/port_table.h"

// ~/.config/zeltrik/ports.ini on Linux: the user's configuration directory.
QString BindingsFilePath();

struct LoadedBindings {
    PortBindings bindings;
    QString problem;  // set when the file was ignored: unreadable or nonsense
};

// No file: no bindings and no problem.
LoadedBindings LoadBindings(const QString& path);
// The bindings of path; a file that cannot be used is ignored with one line on err.
PortBindings LoadBindingsOrWarn(const QString& path, std::ostream& err);
// False when the file could not be written.
bool SaveBindings(const QString& path, const PortBindings& bindings);

// A real port table installed for one test, and a port's device variable set
// for one test.
#pragma once

#include <string>

#include <QByteArray>
#include <QtGlobal>

#include "link/qt_comm_port.h"

struct InstalledQtPort {
    InstalledQtPort() { SetPort(&port); }
    ~InstalledQtPort() { SetPort(previous); }
    InstalledQtPort(const InstalledQtPort&) = delete;
    InstalledQtPort& operator=(const InstalledQtPort&) = delete;

    CommPort* const previous = &Port();
    QtCommPort port;
};

class ScopedDevice {
public:
    ScopedDevice(const char* variable, const std::string& path)
        : variable_(variable), before_(qgetenv(variable)), wasSet_(qEnvironmentVariableIsSet(variable)) {
        qputenv(variable_, QByteArray::fromStdString(path));
    }
    ~ScopedDevice() {
        if (wasSet_) qputenv(variable_, before_);
        else qunsetenv(variable_);
    }
    ScopedDevice(const ScopedDevice&) = delete;
    ScopedDevice& operator=(const ScopedDevice&) = delete;

private:
    const char* variable_;
    QByteArray before_;
    bool wasSet_;
};

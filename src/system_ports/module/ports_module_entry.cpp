// The entry the port table looks up in the port list's module.
#include <QtGlobal>

#include "system_ports/list_system_ports.h"

extern "C" Q_DECL_EXPORT QList<SystemPort> ZeltrikListSystemPorts() { return ListSystemPorts(); }

// The port table calls it through this type: a change to either breaks the build.
static_assert(std::is_same_v<decltype(&ZeltrikListSystemPorts), ListSystemPortsFunction>);

// The entry the program looks up in the network tools' module.
#include <QtGlobal>

#include "network/qt_network_tools.h"

extern "C" Q_DECL_EXPORT const network::Tools* ZeltrikNetworkTools() { return &network::QtNetworkTools(); }

// The program calls it through this type: a change to either breaks the build.
static_assert(std::is_same_v<decltype(&ZeltrikNetworkTools), network::ToolsFunction>);

// The commands of the one controller lock on a raw socket.
#pragma once

#include <span>

#include "scpi/command.h"

namespace scpi {

std::span<const CommandRow> LockCommands();

}  // namespace scpi

// The command table's parts, one file each, by subject; Commands() joins them.
#pragma once

#include <span>

#include "scpi/command.h"

namespace scpi {

std::span<const CommandRow> CommonCommands();
std::span<const CommandRow> SystemCommands();
std::span<const CommandRow> StatusCommands();
std::span<const CommandRow> MeasureCommands();
std::span<const CommandRow> SourceCommands();
// The one controller lock on a raw socket.
std::span<const CommandRow> LockCommands();
// The bench's safety rules: the slew, the protection on the readings, the watchdog.
std::span<const CommandRow> SafetyCommands();

}  // namespace scpi

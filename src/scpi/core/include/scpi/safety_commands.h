// The SCPI commands of the bench's safety rules: the slew of the output
// voltage and the protection on the readings. Plain C++.
#pragma once

#include <span>

#include "scpi/command.h"

namespace scpi {

std::span<const CommandRow> SafetyCommands();

}  // namespace scpi

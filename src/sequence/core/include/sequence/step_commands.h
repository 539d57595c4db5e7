// The command lines that set a step's setpoints, in the order they go out:
// output voltage, current limit, then the power limit when the step sets one.
#pragma once

#include <string>
#include <vector>

#include "sequence/sequence_step.h"

namespace sequence {

std::vector<std::string> StepCommands(const Step& step);

}  // namespace sequence

// The texts a run shows of its steps: one line per finished step for standard
// output, the checks and the result of a step in the window, the time left.
// Plain C++.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "sequence/sequence_run.h"

namespace sequence {

// "step 3/12 12.00 V 0.480 A pass"; with repeats the round follows the step
// ("step 3/12 round 2/5 ..."), a failure its detail ("fail: no reading").
std::string StepLine(const StepResult& result, std::size_t stepCount, int repeat);

// "pass 12.00 V 0.480 A", "fail: voltage 13.00 V above max_V 12.5",
// "not checked".
std::string ResultText(const StepResult& result);

// "11.5 ≤ V ≤ 12.5, A ≤ 0.5", with ", on fail continue" when a failure does
// not stop the run; empty when nothing is checked.
std::string ChecksText(const Step& step);

// A number as the file may write it, shortest form: "12", "0.48".
std::string NumberText(double value);

// "0:00:42", "26:03:00": whole seconds, rounded up.
std::string DurationText(std::chrono::steady_clock::duration duration);

}  // namespace sequence

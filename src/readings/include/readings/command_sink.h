// How a tool beside the panel commands the supply: a command line (no CR LF)
// for the panel's own send path, which sends it between poll ticks in the order
// given, and what to call once it has gone out on the line.
#pragma once

#include <functional>
#include <string>

using CommandSink = std::function<void(std::string line, std::function<void()> sent)>;

// The panel with the tools that go beyond its own keys, as the program runs it.
#pragma once

#include "app/command_line.h"

int RunPanel(const CommandLine& options);

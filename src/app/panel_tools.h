// The panel with the tools that go beyond its own keys, as the program runs it.
#pragma once

#include <memory>

#include "app/app.h"
#include "app/command_line.h"

std::unique_ptr<HelloApp> MakePanelWithTools(const CommandLine& options);
int RunPanel(const CommandLine& options);

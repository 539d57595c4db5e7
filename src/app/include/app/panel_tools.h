// The panel with the tools that go beyond its own keys, as the program runs it.
#pragma once

#include <functional>
#include <memory>

#include "app/app.h"
#include "app/command_line.h"

std::unique_ptr<HelloApp> MakePanelWithTools(CommandLine options, CommPort& port, owl::ToolkitServices& toolkit);
// The whole program from its command line on, as main runs it; atStart runs
// once Qt is up, before the panel.
int ProgramMain(int argc, char** argv, const std::function<void()>& atStart = {});

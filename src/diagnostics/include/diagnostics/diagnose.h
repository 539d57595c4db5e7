// What the program tells a terminal or a script: one "zeltrik: " line on
// standard error, or on the stream a test hands in.
#pragma once

#include <iosfwd>
#include <string_view>

void Diagnose(std::string_view line);
void Diagnose(std::string_view line, std::ostream& to);

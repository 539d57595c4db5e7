/*
 * Writes one prefixed line to the given stream, or to standard error.
 */
#include "diagnostics/diagnose.h"

#include <iostream>

void Diagnose(std::string_view line) { Diagnose(line, std::cerr); }

void Diagnose(std::string_view line, std::ostream& to) { to << "zeltrik: " << line << '\n'; }

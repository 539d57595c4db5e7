// The recording's lines: RFC 4180, UTF-8, CR LF at the end of each.
#pragma once

#include <string>

#include "readings/readings.h"

// The time, the readings' columns in table order, then the status flags.
std::string CsvHeaderLine();
// A reading the supply has not sent whole since it last answered again stays
// empty, and so do the status flags until a whole status has come: the zeros
// the offline display draws would read as a measurement.
std::string CsvRow(const Readings& readings);

// The recording's lines: RFC 4180, UTF-8, CR LF at the end of each.
#pragma once

#include <string>

#include "panel/panel_snapshot.h"

// Scripts and spreadsheets that read recordings go by these names: they stay exactly.
inline constexpr const char* kCsvHeader =
    "time,voltage_V,current_A,power_W,voltage_limit_V,current_limit_A,power_limit_W,margin_plus_pct,"
    "margin_minus_pct,output_on,overtemp,fine,remote,locked,online";

std::string CsvHeaderLine();
// While the supply is offline the readings stay empty: the zeros the offline
// display draws would read as a measurement.
std::string CsvRow(const PanelSnapshot& snapshot);

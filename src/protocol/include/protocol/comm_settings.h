// Parsing of "COMn:baud,parity,data,stop" line-settings strings.
#pragma once

#include <cstdint>

#include "protocol/comm_port.h"

// DCB::StopBits holds 1 or 2 as they are; one and a half stop bits are held as 3.
inline constexpr std::uint8_t kOneAndHalfStopBits = 3;

// Fills dcb from text such as "COM2:2400,n,8,1". Returns 0, or -1 for a
// malformed string (dcb then holds what was parsed before the fault).
int ParseCommSettings(const char* text, DCB& dcb);

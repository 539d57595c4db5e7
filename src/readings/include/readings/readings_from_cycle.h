// The readings that follow a decoded cycle or the offline display, from those
// before them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/decode.h"
#include "readings/readings.h"

// A reading's text as a number: leading spaces allowed; a text cut short,
// garbled or not finite (inf, nan) is none.
std::optional<double> NumberOf(std::string_view text);

Reading ReadingOfText(std::string text, bool fromSupply);

// What a decode leaves: the fields that came take their text and count as
// from the supply; the others keep theirs. received: the cycle collected text.
Readings AfterCycle(const Readings& previous, const decode::CycleReply& reply, bool received,
                    std::chrono::system_clock::time_point time);

// What the offline display leaves: its texts, no status, nothing from the supply.
Readings AfterOffline(const Readings& previous, std::chrono::system_clock::time_point time);

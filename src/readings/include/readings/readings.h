// What the panel knows of the supply after a cycle: one value that a decoded
// cycle and the offline display produce, that the displays draw from and that
// every tool beside the panel reads. Plain C++.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "protocol/decode.h"
#include "protocol/protocol.h"

enum ReadingId : std::size_t {
    kVoltage,
    kCurrent,
    kPower,
    kVoltageLimit,
    kCurrentLimit,
    kPowerLimit,
    kMarginPlus,
    kMarginMinus,
    kReadingCount
};

// Each reading named once: where it comes from and where it goes.
struct ReadingSpec {
    protocol::FieldIndex field;  // the reply field it is read from
    int display;                 // the panel control that shows it
    const char* csvColumn;       // its column in a recording
    const char* unit;            // "V", "A", "W" or "%"
    bool trended;                // plotted by the trend
    const char* offlineText;     // what the offline display shows; nullptr: it keeps its text
};

struct Reading {
    std::string text;             // as the display shows it; empty until first drawn
    std::optional<double> value;  // its number; none when the text is no finite number
    // Sent by the supply since it last answered again: the offline display's
    // zeros, or a field not yet received after a reconnect, are not.
    bool fromSupply = false;
};

struct Readings {
    std::chrono::system_clock::time_point time;  // when the cycle ended
    std::array<Reading, kReadingCount> values;
    // The last status the lamps showed; none before the first and while offline.
    std::optional<decode::Status> status;
    // A reply has come since the start or since the offline display.
    bool online = false;
    // The whole poll cycles decoded since the start, answered or not: a gap
    // between two readings tells of silent cycles between them.
    std::uint64_t cycle = 0;

    const Reading& operator[](ReadingId id) const { return values[id]; }
};

// Called after the panel has drawn each cycle and each offline display.
using ReadingsObserver = std::function<void(const Readings&)>;

// Readings as a decoded cycle and the offline display leave them, for the
// tests of what publishes them (metrics, MQTT, the web).
#pragma once

#include <optional>
#include <string>

#include "readings/readings.h"

inline Reading Supplied(std::string text, double value) { return {std::move(text), value, true}; }

// A supply answering: 12.00 V, 0.480 A, 5.8 W, limits 15 V, 1.00 A, 100 W,
// margins 5 % and 10 %, output on in remote operation.
inline Readings OnlineReadings() {
    Readings r;
    r.online = true;
    r.values = {Supplied("12.00", 12.0), Supplied("0.480", 0.48), Supplied("005.8", 5.8), Supplied("15", 15.0),
                Supplied("1.00", 1.0),   Supplied("100", 100.0),  Supplied("05", 5.0),    Supplied("10", 10.0)};
    r.status = decode::Status{.output = true, .remote = true};
    return r;
}

inline Readings OnlineWithPower(std::optional<double> watts) {
    Readings r = OnlineReadings();
    r.values[kPower] = watts ? Supplied("", *watts) : Reading{"--.-", std::nullopt, true};
    return r;
}

// The offline display: zeros drawn, none of them from the supply.
inline Readings OfflineReadings() {
    Readings r;
    r.values = {Reading{"00.00", 0.0}, Reading{"0.000", 0.0}, Reading{"000.0", 0.0}, Reading{"00", 0.0},
                Reading{"0.00", 0.0},  Reading{"000", 0.0},   Reading{"05", 5.0},    Reading{"10", 10.0}};
    return r;
}

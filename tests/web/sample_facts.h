// A run as the web tests describe it: COM2 on /dev/ttyUSB0, every protocol
// served at bench-3, one client holding the lock, the supply answering.
#pragma once

#include "fakes/sample_readings.h"
#include "web/page_facts.h"

// The metrics' answering supply, with the panel's widths for the power limit
// and the margins.
inline Readings AnsweringReadings() {
    Readings r = OnlineReadings();
    r.values[kPowerLimit] = Supplied("060", 60.0);
    r.values[kMarginPlus] = Supplied("005", 5.0);
    r.values[kMarginMinus] = Supplied("010", 10.0);
    return r;
}

inline web::Facts SampleFacts() {
    web::Facts facts;
    facts.version = "1.0";
    facts.portName = "COM2";
    facts.device = "/dev/ttyUSB0";
    facts.host = "bench-3";
    facts.ports = {5025, 111, 8080};
    // 2026-12-25 19:30:00 UTC
    const auto since = std::chrono::system_clock::time_point{} + std::chrono::seconds(1798227000);
    facts.network = web::NetworkClients{{{"SOCKET", "192.0.2.7:40112", since}, {"VXI-11", "192.0.2.9", since}},
                                        std::string("SOCKET 192.0.2.7:40112")};
    facts.readings = AnsweringReadings();
    return facts;
}

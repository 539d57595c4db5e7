// The simulator's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct Options {
    std::string link;           // --link PATH: a symlink to the terminal, removed at exit
    std::string statePath;      // --state FILE: loaded at start if present, written by EEP
    std::string logPath;        // --log FILE: every received line, appended
    bool logMonotonic = false;  // --log-monotonic: the log's times on the system's monotonic clock
    double loadOhms = 25.0;     // --load OHMS (> 0)
    int baud = 2400;            // --baud N: reply pacing, 10 bits a byte; 0 = none
    bool silent = false;        // --silent: read and log, never answer
    bool stall = false;         // --stall: never read the terminal
    double garbageRate = 0.0;   // --garbage RATE (0..1)
    int dropPercent = 0;        // --drop PERCENT (0..100)
    std::uint32_t seed = 1;     // --seed N
    bool local = false;         // --local: start in local operation
    bool overtemp = false;      // --overtemp: report overtemperature
    bool locked = false;        // --locked: report the locked flag
    bool help = false;          // --help
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the line was understood
};

ParsedOptions ParseOptions(const std::vector<std::string>& arguments);

// The help text, naming the program as it was started.
std::string Usage(const std::string& program);

}  // namespace sim

// The command line, read before the application or any window exists.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/mqtt_tool.h"
#include "record/csv_file.h"
#include "record/line_file.h"
#include "safety/maxima.h"
#include "scpi/listen_address.h"
#include "sequence/sequence_step.h"

// A test sequence to run from the start.
struct SequenceOption {
    std::string file;  // as named, its bytes kept
    std::vector<sequence::Step> steps;
    int repeat = 1;
};

// The exit status for a command line that cannot be carried out.
inline constexpr int kUsageError = 2;

// What a run of the panel was asked for.
struct CommandLine {
    std::string record;  // a file to record the readings into from the start; empty for none
    // That file, open already: a pipe or FIFO opened twice would give its
    // reader two headers, or an end of file in between.
    std::unique_ptr<CsvFile> recordFile;
    bool trend = false;                       // the trend window open from the start
    std::optional<scpi::ListenAddress> scpi;  // where the SCPI gateway listens; none for no gateway
    // A silent SCPI client is closed after this long; none: the gateway's own limit.
    std::optional<std::chrono::seconds> scpiIdle;
    std::optional<scpi::ListenAddress> vxi11;    // where the VXI-11 server listens; none for none
    std::optional<scpi::ListenAddress> metrics;  // where to serve /metrics; none: nowhere
    std::optional<scpi::ListenAddress> web;      // where to serve the readings over HTTP; none: nowhere
    bool announce = true;                        // the network services announced over DNS-SD
    bool headless = false;                       // no window and no display: boxes become lines on standard error
    // Run once the supply answers; with headless the program ends with the run.
    std::optional<SequenceOption> sequence;
    // The audit trail's file, open already; none for no trail.
    std::unique_ptr<LineFile> auditFile;
    std::optional<MqttOption> mqtt;  // the broker to publish to and take commands from; none: no broker
    safety::Maxima maxima;           // no setpoint above them goes out
    // The output voltage changes at this many V/s at most; none: at once.
    std::optional<double> slew;
    // The watchdog on the network clients, on with this delay; none: off.
    std::optional<std::chrono::seconds> watchdog;
    bool outputOffAtStart = false;  // once the supply first reports its output
    bool outputOffAtExit = false;   // however the program ends
};

struct ParsedCommandLine {
    // Set when the panel is to run; otherwise the program ends with exitStatus.
    std::optional<CommandLine> run;
    int exitStatus = 0;
};

// arguments[0] is the program. Help and version go to out, errors to err.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

/*
 * Turns the argument list into an Options value with the help of two tables, one of plain flags
 * and one of options that take a value. Each entry writes straight into the result being built, so
 * defaults stay where no option is given and a repeated option overrides the earlier one. Parsing
 * stops at the first problem and puts it in error; the options may be half filled by then, so a
 * caller must look at error first.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <iterator>
#include <type_traits>

namespace sim {

namespace {

// What follows the usage line, which names the program as it was started:
// the build's supply-sim is installed as zeltrik-sim.
const char* const kUsageBody =
    "Prints the path of a new pseudo-terminal on its first line and answers on it\n"
    "like the bench supply until SIGTERM or SIGINT.\n"
    "  --link PATH       also make PATH a symlink to the terminal (removed at exit)\n"
    "  --state FILE      load the settings from FILE at start, save them there on EEP\n"
    "  --load OHMS       resistive load on the output (default 25)\n"
    "  --baud N          pace replies at N baud, 10 bits a byte (default 2400, 0 = no pacing)\n"
    "  --local           start in local operation (default remote)\n"
    "  --overtemp        report overtemperature\n"
    "  --locked          report the locked flag\n"
    "  --silent          read and log lines but never answer\n"
    "  --stall           never read the terminal, so the sender's queue fills\n"
    "  --garbage RATE    junk bytes (no reply tags) between replies, RATE per reply byte (0..1)\n"
    "  --drop PERCENT    drop that share of replies (0..100)\n"
    "  --seed N          seed for --garbage and --drop (default 1)\n"
    "  --log FILE        append \"<ms since start> <line>\" for every line received\n"
    "  --log-monotonic   log the ms of CLOCK_MONOTONIC instead, the clock other programs can read\n"
    "  --help            this text\n";

// Takes the text only if all of it is one number in range: "12x", " 12" and "+12" fail, and so
// does "-1" for an unsigned type. from_chars reads "inf" and "nan" as floating-point values, hence
// the check for finite ones. On text that is no number, the old value stays.
template <typename Number>
bool ReadNumber(const std::string& text, Number& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(number)) return false;
    }
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string Usage(const std::string& program) { return "usage: " + program + " [options]\n" + kUsageBody; }

ParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    // The pointers aim into parsed, so the table must not outlive this call.
    const struct {
        const char* name;
        bool* flag;
    } kFlags[] = {
        {"--silent", &o.silent},
        {"--stall", &o.stall},
        {"--local", &o.local},
        {"--overtemp", &o.overtemp},
        {"--locked", &o.locked},
        {"--help", &o.help},
        {"--log-monotonic", &o.logMonotonic},
    };
    // Each reader stores the value before its range check, so a refused number may remain in the
    // options beside the error. The checks keep the load above zero, which matters because the
    // model divides by it.
    const struct {
        const char* name;
        std::function<bool(const std::string&)> read;
    } kValues[] = {
        {"--link",
         [&o](const std::string& v) {
             o.link = v;
             return true;
         }},
        {"--state",
         [&o](const std::string& v) {
             o.statePath = v;
             return true;
         }},
        {"--log",
         [&o](const std::string& v) {
             o.logPath = v;
             return true;
         }},
        {"--load", [&o](const std::string& v) { return ReadNumber(v, o.loadOhms) && o.loadOhms > 0; }},
        {"--baud", [&o](const std::string& v) { return ReadNumber(v, o.baud) && o.baud >= 0; }},
        {"--garbage",
         [&o](const std::string& v) {
             return ReadNumber(v, o.garbageRate) && o.garbageRate >= 0 && o.garbageRate <= 1;
         }},
        {"--drop",
         [&o](const std::string& v) {
             return ReadNumber(v, o.dropPercent) && o.dropPercent >= 0 && o.dropPercent <= 100;
         }},
        {"--seed", [&o](const std::string& v) { return ReadNumber(v, o.seed); }},
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        const auto flag =
            std::find_if(std::begin(kFlags), std::end(kFlags), [&](const auto& f) { return name == f.name; });
        if (flag != std::end(kFlags)) {
            *flag->flag = true;
            continue;
        }
        // The next argument is taken as the value whatever it looks like: "--link --stall" names a
        // link "--stall" and does not stall.
        const auto value =
            std::find_if(std::begin(kValues), std::end(kValues), [&](const auto& v) { return name == v.name; });
        if (value == std::end(kValues)) {
            parsed.error = "unknown option: " + name;
        } else if (i + 1 == arguments.size()) {
            parsed.error = "missing value for " + name;
        } else if (!value->read(arguments[++i])) {
            // The index has already moved on to the value, while name still refers to the option
            // before it. The test for a last argument comes first, so that step stays inside the
            // list.
            parsed.error = "bad value for " + name + ": " + arguments[i];
        } else {
            continue;
        }
        // Reached only with an error set; an argument that was understood has gone on with the
        // loop.
        return parsed;
    }
    return parsed;
}

}  // namespace sim

/*
 * Holds the fixed list of metrics and how each draws its value from a snapshot. An entry's value
 * is a plain function pointer, filled from a template instance or from a lambda that captures
 * nothing, so the table is constexpr and keeps no state. Metrics() hands out a view of it, and its
 * order is the order of the scrape. Readings, lamps and the age can yield none; the counters, the
 * link and the build entry yield a value each time.
 */
#include "metrics/metrics_table.h"

#include <array>

namespace {

// A reading the supply sent in the current online cycle, scaled; never the
// offline display's zeros nor a value from before the link went down.
template <ReadingId id, int divisor = 1>
std::optional<double> Supplied(const MetricsSnapshot& s) {
    // MetricsState::Feed stores offline cycles in the snapshot too, so the readings here can be
    // the offline display's.
    if (!s.readings.online) return std::nullopt;
    const Reading& reading = s.readings[id];
    // The same test as SuppliedPower's, but without its clamp at zero: a gauge may fall, so a
    // negative reading is served as it came.
    if (!reading.fromSupply || !reading.value) return std::nullopt;
    // The value is a double, so the integer divisor cuts nothing off: a margin of 5 with divisor
    // 100 gives 0.05.
    return *reading.value / divisor;
}

// A status lamp: 1 while lit. None until a whole status has come since the
// supply last answered again, and none while it is offline: a 0 then would
// read as "output off".
template <bool decode::Status::*flag>
std::optional<double> Lamp(const MetricsSnapshot& s) {
    // Only the status is tested, not online as in Supplied: that no lamp shows while offline rests
    // on the readings carrying no status then.
    if (!s.readings.status) return std::nullopt;
    // The flag is a template argument, not a parameter, so that each lamp is a function of its own
    // with the one signature MetricSpec::value takes.
    return (*s.readings.status).*flag ? 1.0 : 0.0;
}

constexpr auto kGauge = MetricType::kGauge;
constexpr auto kCounter = MetricType::kCounter;
// Selects the port and device label set that ExpositionText builds; the build entry is the one row
// with the other set.
constexpr auto kDevice = MetricLabels::kDevice;

// clang-format off
constexpr std::array kMetrics = {
    MetricSpec{"zeltrik_output_voltage_volts", kGauge, kDevice,
               "Output voltage the supply reports.", Supplied<kVoltage>},
    MetricSpec{"zeltrik_output_current_amperes", kGauge, kDevice,
               "Output current the supply reports.", Supplied<kCurrent>},
    MetricSpec{"zeltrik_output_power_watts", kGauge, kDevice,
               "Output power the supply reports.", Supplied<kPower>},
    MetricSpec{"zeltrik_voltage_limit_volts", kGauge, kDevice,
               "Voltage limit the supply reports.", Supplied<kVoltageLimit>},
    MetricSpec{"zeltrik_current_limit_amperes", kGauge, kDevice,
               "Current limit the supply reports.", Supplied<kCurrentLimit>},
    MetricSpec{"zeltrik_power_limit_watts", kGauge, kDevice,
               "Power limit the supply reports.", Supplied<kPowerLimit>},
    MetricSpec{"zeltrik_margin_plus_ratio", kGauge, kDevice,
               "Plus margin the supply reports, as a fraction.", Supplied<kMarginPlus, 100>},
    MetricSpec{"zeltrik_margin_minus_ratio", kGauge, kDevice,
               "Minus margin the supply reports, as a fraction.", Supplied<kMarginMinus, 100>},
    MetricSpec{"zeltrik_link_up", kGauge, kDevice,
               "1 while the supply answers (the ONLINE lamp), else 0.",
               [](const MetricsSnapshot& s) -> std::optional<double> { return s.readings.online ? 1.0 : 0.0; }},
    MetricSpec{"zeltrik_output_enabled", kGauge, kDevice,
               "1 while the supply reports its output on, else 0.", Lamp<&decode::Status::output>},
    MetricSpec{"zeltrik_overtemperature", kGauge, kDevice,
               "1 while the supply reports overtemperature, else 0.", Lamp<&decode::Status::overtemp>},
    MetricSpec{"zeltrik_remote", kGauge, kDevice,
               "1 while the supply reports remote operation, else 0.", Lamp<&decode::Status::remote>},
    MetricSpec{"zeltrik_locked", kGauge, kDevice,
               "1 while the supply reports its keys locked, else 0.", Lamp<&decode::Status::locked>},
    MetricSpec{"zeltrik_reading_age_seconds", kGauge, kDevice,
               "Seconds since the last poll cycle with replies.",
               [](const MetricsSnapshot& s) { return s.ageSeconds; }},
    MetricSpec{"zeltrik_output_energy_joules_total", kCounter, kDevice,
               "Output energy delivered while the supply answered.",
               [](const MetricsSnapshot& s) -> std::optional<double> { return s.energyJoules; }},
    MetricSpec{"zeltrik_poll_cycles_total", kCounter, kDevice,
               "Poll cycles with replies.",
               [](const MetricsSnapshot& s) -> std::optional<double> { return double(s.pollCycles); }},
    MetricSpec{"zeltrik_reconnects_total", kCounter, kDevice,
               "Times the port was opened again after it was lost.",
               [](const MetricsSnapshot& s) -> std::optional<double> { return double(s.reconnects); }},
    MetricSpec{"zeltrik_tx_errors_total", kCounter, kDevice,
               "Sends to the supply that failed.",
               [](const MetricsSnapshot& s) -> std::optional<double> { return double(s.txErrors); }},
    MetricSpec{"zeltrik_build_info", kGauge, MetricLabels::kVersion,
               "The program's version, as the label of a constant 1.",
               [](const MetricsSnapshot&) -> std::optional<double> { return 1.0; }},
};
// clang-format on

}  // namespace

// The span points into kMetrics, which has static storage, so it stays valid for the whole run and
// callers need no copy.
std::span<const MetricSpec> Metrics() { return kMetrics; }

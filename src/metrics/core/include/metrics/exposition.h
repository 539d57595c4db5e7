// The Prometheus text exposition format 0.0.4: the metrics table's values as
// one scrape's body. Plain C++.
#pragma once

#include <string>
#include <string_view>

#include "metrics/metrics_state.h"

inline constexpr const char* kExpositionContentType = "text/plain; version=0.0.4";
inline constexpr std::string_view kMetricsPath = "/metrics";

// What the labels say: the port ("COM2"), its device path and the program's version.
struct ExpositionLabels {
    std::string port;
    std::string device;
    std::string version;
};

// The shortest text that reads back as the same double; +Inf, -Inf, NaN.
std::string FormatSampleValue(double value);

// A label value between its quotes: backslash, quote and line feed escaped,
// and any byte that is no valid UTF-8 replaced by U+FFFD, as the format wants.
std::string EscapeLabelValue(std::string_view value);

// Each metric with a value now: its HELP, TYPE and sample lines, each ending in LF.
std::string ExpositionText(const MetricsSnapshot& snapshot, const ExpositionLabels& labels);

// Every metric the endpoint serves, named once: its name, kind, help text and
// where its value comes from. Plain C++.
#pragma once

#include <optional>
#include <span>

#include "metrics/metrics_state.h"

enum class MetricType { kGauge, kCounter };

// The labels a metric's one sample carries.
enum class MetricLabels {
    kDevice,   // port and device
    kVersion,  // the program's version
};

struct MetricSpec {
    const char* name;
    MetricType type;
    MetricLabels labels;
    const char* help;
    // Its value now; none leaves the metric out of the scrape.
    std::optional<double> (*value)(const MetricsSnapshot&);
};

std::span<const MetricSpec> Metrics();

// Takes the panel's retained topics off the broker: Home Assistant removes
// the device whose configs go empty.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "mqtt/broker_settings.h"

namespace mqtt {

// Connects, empties each topic and waits for the broker to confirm them, at
// most kForgetSeconds in all; false, having said why on err, when it could not.
bool ForgetRetained(const BrokerSettings& settings, const std::string& clientId, const std::vector<std::string>& topics,
                    std::ostream& err);

inline constexpr int kForgetSeconds = 10;

}  // namespace mqtt

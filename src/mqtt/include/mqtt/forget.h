// Takes the panel's retained topics off the broker: Home Assistant removes
// the device whose configs go empty.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "mqtt/broker_settings.h"
#include "mqtt/mqtt_tools.h"

namespace mqtt {

// As Tools::forgetRetained.
bool ForgetRetained(const BrokerSettings& settings, const std::string& clientId, const std::vector<std::string>& topics,
                    std::ostream& err);

}  // namespace mqtt

// What the panel logs in to the broker with.
#pragma once

#include <optional>
#include <string>

#include "mqtt/broker_url.h"

namespace mqtt {

struct BrokerSettings {
    BrokerUrl url;
    std::optional<std::string> password;
    std::string caFile;  // mqtts only; empty: the system's certificate store
};

}  // namespace mqtt

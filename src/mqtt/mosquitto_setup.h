// The login, TLS and will as both the panel's client and the forget set them.
#pragma once

#include <string>

#include <mosquitto.h>

#include "mqtt/broker_settings.h"
#include "mqtt/discovery.h"

namespace mqtt {

// A client set up to connect; nullptr, with why, when libmosquitto refuses.
mosquitto* MakeClient(const BrokerSettings& settings, const std::string& clientId, const Retained* will, void* self,
                      std::string& why);

}  // namespace mqtt

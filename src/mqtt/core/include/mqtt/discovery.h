// Home Assistant's MQTT discovery: one retained config an entity, all on one
// device, each available while both the panel and its link to the supply are.
#pragma once

#include <string>
#include <vector>

#include "mqtt/topics.h"

namespace mqtt {

struct Retained {
    std::string topic;
    std::string payload;
};

std::vector<Retained> DiscoveryConfigs(const Topics& topics, const std::string& version);
// What --mqtt-forget clears: the configs, the availability and the link.
std::vector<std::string> RetainedTopics(const Topics& topics);

}  // namespace mqtt

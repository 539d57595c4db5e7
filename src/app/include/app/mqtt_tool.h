// The panel on an MQTT broker: the readings published each cycle, the link
// with the ONLINE lamp, Home Assistant's discovery on every connection, and
// the broker's commands carried out through the session, each answered on
// the result topic.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "mqtt/broker_settings.h"
#include "mqtt/mqtt_commands.h"
#include "mqtt/mqtt_tools.h"
#include "mqtt/topics.h"
#include "readings/readings.h"

namespace supply {
class SupplySession;
}

// The broker named on the command line.
struct MqttOption {
    mqtt::BrokerSettings broker;
    std::optional<std::string> id;  // none: the host's name and the port's
    bool forget = false;
};

// The id in the topics: the one named, or this host's with the port's name.
std::string MqttId(const MqttOption& option, std::int16_t portIndex);

// The broker client from its module; null, having said why after asked, when
// it cannot be loaded.
const mqtt::Tools* LoadMqttTools(const char* asked, std::ostream& err);

// --mqtt-forget: the exit status.
int ForgetMqtt(const MqttOption& option, std::ostream& err);

// What became of a command: told at once when it is refused before the
// session has it, else once the session answers.
using MqttAnswer = std::function<void(mqtt::Outcome, const std::string& reason)>;

// One command topic's message carried out through the session; refused while
// lockHolder, a network client, holds the supply's lock.
void CarryMqttCommand(supply::SupplySession& session, const std::string& object, const std::string& payload,
                      const std::optional<std::string>& lockHolder, MqttAnswer answer);

class MqttTool {
public:
    // lockHolder: the network client that holds the supply's lock; none while it is free.
    MqttTool(const mqtt::Tools& tools, const MqttOption& option, std::string id, supply::SupplySession& session,
             std::function<std::optional<std::string>()> lockHolder, std::ostream& err);
    ~MqttTool();
    MqttTool(const MqttTool&) = delete;
    MqttTool& operator=(const MqttTool&) = delete;

    void Start() { client_->Start(); }
    void Observe(const Readings& readings);

private:
    void Announce();
    void PublishLink();
    void Carry(const std::string& topic, const std::string& payload);

    mqtt::Topics topics_;
    supply::SupplySession& session_;
    std::function<std::optional<std::string>()> lockHolder_;
    std::unique_ptr<mqtt::Broker> client_;
    bool linkUp_ = false;
};

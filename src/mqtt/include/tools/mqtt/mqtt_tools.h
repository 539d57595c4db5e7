// The broker client as the program sees it: plain C++, so that the program
// links no libmosquitto (nor the TLS libraries it brings) and loads it, with
// its module, only for a run that asks for a broker.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mqtt/broker_settings.h"
#include "mqtt/discovery.h"

namespace mqtt {

// What the broker owes a message: a value the next one replaces may be lost
// on the way; what is said once, or retained, is confirmed.
enum class Qos { AtMostOnce = 0, AtLeastOnce = 1 };

// The connection to one broker, kept up from the program's event loop.
class Broker {
public:
    virtual ~Broker() = default;

    virtual void Start() = 0;
    // Dropped while there is no connection: whatever matters is sent again on
    // the next one.
    virtual void Publish(const std::string& topic, const std::string& payload, bool retain, Qos qos) = 0;
    virtual void Subscribe(const std::string& filter) = 0;
    // After every accepted login, the first and each after a reconnect.
    virtual void OnConnected(std::function<void()> handler) = 0;
    virtual void OnMessage(std::function<void(const std::string& topic, const std::string& payload)> handler) = 0;
};

struct Tools {
    // will: what the broker publishes, retained, when the panel goes without
    // a word. Not connected before Start.
    std::unique_ptr<Broker> (*connect)(const BrokerSettings& settings, const std::string& clientId,
                                       const Retained& will, std::ostream& err);
    // Connects, empties each topic and waits for the broker to confirm them, at
    // most kForgetSeconds in all; false, having said why on err, when it could not.
    bool (*forgetRetained)(const BrokerSettings& settings, const std::string& clientId,
                           const std::vector<std::string>& topics, std::ostream& err);
};

inline constexpr int kForgetSeconds = 10;

// The module's entry, and the type the program calls it through.
using ToolsFunction = const Tools* (*)();
inline constexpr char kToolsName[] = "ZeltrikMqttTools";

}  // namespace mqtt

// The entry the program looks up in the broker client's module.
#include <QtGlobal>

#include "mqtt/broker_client.h"
#include "mqtt/forget.h"

namespace {

std::unique_ptr<mqtt::Broker> Connect(const mqtt::BrokerSettings& settings, const std::string& clientId,
                                      const mqtt::Retained& will, std::ostream& err) {
    return std::make_unique<mqtt::BrokerClient>(settings, clientId, will, err);
}

constexpr mqtt::Tools kTools{&Connect, &mqtt::ForgetRetained};

}  // namespace

extern "C" Q_DECL_EXPORT const mqtt::Tools* ZeltrikMqttTools() { return &kTools; }

// The program calls it through this type: a change to either breaks the build.
static_assert(std::is_same_v<decltype(&ZeltrikMqttTools), mqtt::ToolsFunction>);

/*
 * Links an MQTT broker and the supply session in both directions. Outward, Observe() sends each
 * cycle's readings and, on a change, the link state, while Announce() sends what a new connection
 * needs. Inward, a message passes through Carry() to CarryMqttCommand(), which parses it, checks
 * the lock and calls the session; the outcome comes back through a callback to the result topic.
 * The client comes from a module loaded at run time, which ForgetMqtt() also uses, without a
 * session, to clear the retained topics.
 */
#include "app/mqtt_tool.h"

#include <variant>

#include <QSysInfo>

#include "app/command_line.h"
#include "diagnostics/diagnose.h"
#include "link/port_table.h"
#include "modules/module_loader.h"
#include "mqtt/discovery.h"
#include "protocol/config.h"
#include "readings/readings_json.h"
#include "supply/supply_session.h"
#include "zeltrik_version.h"

namespace {

constexpr supply::Origin kMqttOrigin{supply::OriginKind::Mqtt};

// An MQTT broker publishes a client's will when the connection is lost without a disconnect, so
// the availability turns offline even after a crash.
mqtt::Retained Will(const mqtt::Topics& topics) { return {topics.Availability(), std::string(mqtt::kOffline)}; }

}  // namespace

std::string MqttId(const MqttOption& option, std::int16_t portIndex) {
    if (option.id) return *option.id;
    return mqtt::DefaultId(QSysInfo::machineHostName().toStdString(), PortName(portIndex).toStdString());
}

// ZELTRIK_MQTT_MODULE_NAME comes from the build: the module's file name.
const mqtt::Tools* LoadMqttTools(const char* asked, std::ostream& err) {
    QString why;
    const auto tools =
        LoadModuleEntry<mqtt::ToolsFunction>(QStringLiteral(ZELTRIK_MQTT_MODULE_NAME), mqtt::kToolsName, why);
    if (tools) return tools();
    Diagnose(std::string(asked) + ": the MQTT client cannot be loaded: " + why.toStdString(), err);
    return nullptr;
}

// Returns kUsageError when the module does not load, 1 when the broker could not be cleared and 0
// when it was. The configured port is read first because a default id contains its name, and the
// topics must match those of a normal run.
int ForgetMqtt(const MqttOption& option, std::ostream& err) {
    const mqtt::Tools* tools = LoadMqttTools("--mqtt-forget", err);
    if (!tools) return kUsageError;
    std::int16_t stored[2] = {kDefaultPortIndex, kDefaultPeriodIndex};
    // A stream without a buffer discards whatever is written to it.
    std::ostream quiet(nullptr);
    ReadConfigFile(kConfigFileName, stored, quiet);
    const mqtt::Topics topics(MqttId(option, stored[0]));
    // The suffix keeps this connection's name apart from the plain NodeId() that MqttTool connects
    // with.
    if (!tools->forgetRetained(option.broker, topics.NodeId() + "_forget", mqtt::RetainedTopics(topics), err)) return 1;
    err << "zeltrik: MQTT: forgot zeltrik/" << topics.Id() << " on " << mqtt::HostPort(option.broker.url) << std::endl;
    return 0;
}

void CarryMqttCommand(supply::SupplySession& session, const std::string& object, const std::string& payload,
                      const std::optional<std::string>& lockHolder, MqttAnswer answer) {
    // The broker is a network client too: while the lock is free it feeds the watchdog.
    if (!lockHolder) session.NetworkClientHeard();
    // Parsing comes before the lock check, so a malformed payload is answered with its own error
    // even while the supply is locked.
    const auto parsed = mqtt::ParseCommand(object, payload);
    if (const auto* why = std::get_if<std::string>(&parsed)) return answer(mqtt::Outcome::Refused, *why);
    if (lockHolder) return answer(mqtt::Outcome::Refused, "the supply is locked by " + *lockHolder);
    const mqtt::MqttCommand& command = std::get<mqtt::MqttCommand>(parsed);
    // The session may call this after the function has returned, so it owns the answer; nothing
    // below may use the moved-from parameter.
    supply::Done done = [answer = std::move(answer)](const Result& result) {
        answer(
            result.ok() ? mqtt::Outcome::Accepted : (result.refused() ? mqtt::Outcome::Refused : mqtt::Outcome::Failed),
            result.reason());
    };
    switch (command.setting) {
        case mqtt::Setting::OutputVoltage: return session.SetOutputVoltage(command.value, kMqttOrigin, done);
        case mqtt::Setting::VoltageLimit: return session.SetVoltageLimit(command.value, kMqttOrigin, done);
        case mqtt::Setting::CurrentLimit: return session.SetCurrentLimit(command.value, kMqttOrigin, done);
        case mqtt::Setting::PowerLimit: return session.SetPowerLimit(command.value, kMqttOrigin, done);
        case mqtt::Setting::Output: return session.SetOutput(command.on, kMqttOrigin, done);
        case mqtt::Setting::Remote: return session.SetRemote(command.on, kMqttOrigin, done);
        case mqtt::Setting::Save: return session.Save(kMqttOrigin, done);
    }
}

// The will and the node id are taken from topics_, which must therefore stay declared ahead of
// client_. Both callbacks are set here, before Start().
MqttTool::MqttTool(const mqtt::Tools& tools, const MqttOption& option, std::string id, supply::SupplySession& session,
                   std::function<std::optional<std::string>()> lockHolder, std::ostream& err)
    : topics_(std::move(id)),
      session_(session),
      lockHolder_(std::move(lockHolder)),
      client_(tools.connect(option.broker, topics_.NodeId(), Will(topics_), err)) {
    client_->OnConnected([this] { Announce(); });
    client_->OnMessage([this](const std::string& topic, const std::string& payload) { Carry(topic, payload); });
}

MqttTool::~MqttTool() {
    // Its commands answer to this tool: none may go out after it.
    session_.Forget(kMqttOrigin);
    // After an orderly disconnect a broker does not send the will, so offline is published
    // explicitly.
    client_->Publish(topics_.Availability(), std::string(mqtt::kOffline), true, mqtt::Qos::AtLeastOnce);
}

// Online goes out after the discovery and the link, so a listener that sees it can already have
// both. Subscribing comes last.
void MqttTool::Announce() {
    for (const mqtt::Retained& config : mqtt::DiscoveryConfigs(topics_, kProgramVersion))
        client_->Publish(config.topic, config.payload, true, mqtt::Qos::AtLeastOnce);
    PublishLink();
    client_->Publish(topics_.Availability(), std::string(mqtt::kOnline), true, mqtt::Qos::AtLeastOnce);
    client_->Subscribe(topics_.CommandFilter());
}

void MqttTool::Observe(const Readings& readings) {
    // linkUp_ starts false: a supply silent from the start publishes no change here, and its down
    // state goes out with Announce().
    if (readings.online != linkUp_) {
        linkUp_ = readings.online;
        PublishLink();
    }
    // The next cycle's state replaces one the broker missed.
    client_->Publish(topics_.State(), ReadingsJson(readings), false, mqtt::Qos::AtMostOnce);
}

void MqttTool::PublishLink() {
    client_->Publish(topics_.Link(), std::string(linkUp_ ? mqtt::kLinkUp : mqtt::kLinkDown), true,
                     mqtt::Qos::AtLeastOnce);
}

void MqttTool::Carry(const std::string& topic, const std::string& payload) {
    const auto object = topics_.CommandObject(topic);
    if (!object) return;
    const std::string name(*object);
    // The callback keeps copies of the name and payload because the answer can come after this
    // message is gone.
    CarryMqttCommand(session_, name, payload, lockHolder_(),
                     [this, name, payload](mqtt::Outcome outcome, const std::string& reason) {
                         client_->Publish(topics_.Result(), mqtt::ResultJson(name, payload, outcome, reason), false,
                                          mqtt::Qos::AtLeastOnce);
                     });
}

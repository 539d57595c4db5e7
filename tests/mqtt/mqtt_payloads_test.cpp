// The state and discovery payloads as Home Assistant reads them.
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fakes/sample_readings.h"
#include "mqtt/discovery.h"
#include "mqtt/mqtt_commands.h"
#include "readings/readings_json.h"

namespace {

// The supply answering with every field, 12.00 V on in remote operation.
Readings Answering() {
    Readings r = OnlineReadings();
    r.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798225800125));
    r.status->fine = true;
    return r;
}

struct StateCase {
    const char* name;
    Readings readings;
    nlohmann::json expected;  // the keys it must hold, with their values
};

class StateJson : public testing::TestWithParam<StateCase> {};

TEST_P(StateJson, HoldsOnlyWhatTheSupplySaid) {
    const StateCase& c = GetParam();
    const auto json = nlohmann::json::parse(ReadingsJson(c.readings));
    for (const auto& [key, value] : c.expected.items()) EXPECT_EQ(json[key], value) << key << " in " << json.dump();
    for (const char* key : kReadingKeys) EXPECT_TRUE(json.contains(key)) << key;
    for (const auto& lamp : kLampKeys) EXPECT_TRUE(json.contains(lamp.key)) << lamp.key;
}

Readings Offline() {
    Readings r = Answering();
    r.online = false;
    r.status.reset();
    for (Reading& reading : r.values) reading.fromSupply = false;
    return r;
}

Readings CutPower() {
    Readings r = Answering();
    r.values[kPower] = Reading{"05", 5.0, false};
    r.values[kCurrent] = Reading{"-.---", std::nullopt, true};
    return r;
}

INSTANTIATE_TEST_SUITE_P(Table, StateJson,
                         testing::Values(StateCase{"Answering", Answering(),
                                                   nlohmann::json{{"voltage", 12.0},
                                                                  {"current", 0.48},
                                                                  {"power", 5.8},
                                                                  {"voltage_limit", 15.0},
                                                                  {"current_limit", 1.0},
                                                                  {"power_limit", 100.0},
                                                                  {"margin_plus", 5.0},
                                                                  {"margin_minus", 10.0},
                                                                  {"output", true},
                                                                  {"overtemp", false},
                                                                  {"fine", true},
                                                                  {"remote", true},
                                                                  {"locked", false},
                                                                  {"online", true},
                                                                  {"time", "2026-12-25T19:10:00.125Z"}}},
                                         StateCase{"Offline", Offline(),
                                                   nlohmann::json{{"voltage", nullptr},
                                                                  {"margin_minus", nullptr},
                                                                  {"output", nullptr},
                                                                  {"locked", nullptr},
                                                                  {"online", false}}},
                                         StateCase{"AFieldCutOrNoNumber", CutPower(),
                                                   nlohmann::json{
                                                       {"power", nullptr}, {"current", nullptr}, {"voltage", 12.0}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Home Assistant's templates and the e2e subscriber read the readings as floats.
TEST(StateValues, EachReadsBackAsTheSameFloat) {
    for (const double value : {12.0, 0.0, -0.5, 0.48, 99.99, 1e7, 1e-5, 123456.789, 0.1 + 0.2}) {
        Readings r = Answering();
        r.values[kVoltage] = Supplied("x", value);
        const auto json = nlohmann::json::parse(ReadingsJson(r));
        EXPECT_TRUE(json["voltage"].is_number_float()) << value << " as " << json["voltage"];
        EXPECT_EQ(json["voltage"].get<double>(), value) << value;
    }
}

TEST(StateValues, OneThatIsNoFiniteNumberIsNull) {
    Readings r = Answering();
    r.values[kVoltage] = Supplied("x", std::numeric_limits<double>::infinity());
    EXPECT_TRUE(nlohmann::json::parse(ReadingsJson(r))["voltage"].is_null());
}

TEST(UtcText, KeepsTheMillisecondsBeforeTheEpochToo) {
    using std::chrono::milliseconds;
    EXPECT_EQ(UtcText(std::chrono::system_clock::time_point(milliseconds(5))), "1970-01-01T00:00:00.005Z");
    EXPECT_EQ(UtcText(std::chrono::system_clock::time_point(milliseconds(-1))), "1969-12-31T23:59:59.999Z");
}

// What Home Assistant needs of each kind of entity beyond the shared fields.
struct ComponentCase {
    const char* component;
    std::vector<const char*> required;
};

const std::vector<ComponentCase> kRequired = {
    {"sensor", {"state_topic", "value_template", "unit_of_measurement", "state_class"}},
    {"binary_sensor", {"state_topic", "value_template"}},
    {"switch", {"command_topic", "state_topic", "value_template", "payload_on", "payload_off"}},
    {"number", {"command_topic", "min", "max", "step", "unit_of_measurement"}},
    {"button", {"command_topic", "payload_press"}},
};

TEST(Discovery, EveryConfigCarriesWhatItsComponentNeedsOnOneDevice) {
    const mqtt::Topics topics("b1");
    std::set<std::string> ids;
    std::set<std::string> components;
    for (const mqtt::Retained& config : mqtt::DiscoveryConfigs(topics, "1.0")) {
        const auto json = nlohmann::json::parse(config.payload);
        const std::string component = config.topic.substr(14, config.topic.find('/', 14) - 14);
        components.insert(component);
        EXPECT_TRUE(ids.insert(json["unique_id"].get<std::string>()).second) << json["unique_id"];
        EXPECT_EQ(json["device"]["identifiers"], nlohmann::json::array({"zeltrik_b1"}));
        EXPECT_EQ(json["device"]["manufacturer"], "TALVEN");
        EXPECT_EQ(json["device"]["sw_version"], "1.0");
        EXPECT_EQ(json["availability_mode"], "all");
        EXPECT_EQ(json["availability"][0]["topic"], topics.Availability());
        EXPECT_EQ(json["availability"][1]["topic"], topics.Link());
        EXPECT_EQ(json["availability"][1]["payload_available"], "up");
        const auto row = std::find_if(kRequired.begin(), kRequired.end(),
                                      [&](const ComponentCase& c) { return component == c.component; });
        ASSERT_NE(row, kRequired.end()) << config.topic;
        for (const char* key : row->required) EXPECT_TRUE(json.contains(key)) << key << " in " << config.topic;
        if (json.contains("state_topic")) {
            EXPECT_EQ(json["state_topic"], topics.State());
        }
        if (json.contains("command_topic")) {
            const std::string topic = json["command_topic"];
            const auto object = topics.CommandObject(topic);
            ASSERT_TRUE(object) << json["command_topic"];
            EXPECT_TRUE(std::holds_alternative<mqtt::MqttCommand>(
                mqtt::ParseCommand(*object, component == "number" ? "0" : json.value("payload_on", "PRESS"))))
                << *object;
        }
    }
    EXPECT_EQ(components.size(), kRequired.size());
    EXPECT_EQ(mqtt::RetainedTopics(topics).size(), ids.size() + 2);
}

struct NumberCase {
    const char* object;
    double max;
    double step;
};

class DiscoveryNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(DiscoveryNumber, HasTheSupplysBoundAndStep) {
    const NumberCase& c = GetParam();
    const mqtt::Topics topics("b1");
    for (const mqtt::Retained& config : mqtt::DiscoveryConfigs(topics, "1.0")) {
        if (config.topic != topics.Discovery("number", c.object)) continue;
        const auto json = nlohmann::json::parse(config.payload);
        EXPECT_EQ(json["min"], 0);
        EXPECT_DOUBLE_EQ(json["max"].get<double>(), c.max);
        EXPECT_DOUBLE_EQ(json["step"].get<double>(), c.step);
        return;
    }
    ADD_FAILURE() << "no number " << c.object;
}

INSTANTIATE_TEST_SUITE_P(Table, DiscoveryNumber,
                         testing::Values(NumberCase{"output_voltage", 99.0, 0.01}, NumberCase{"voltage_limit", 99, 1},
                                         NumberCase{"current_limit", 10.0, 0.01}, NumberCase{"power_limit", 300, 1}));

TEST(Discovery, LampTemplatesGiveNoneWithoutAStatus) {
    const mqtt::Topics topics("b1");
    for (const mqtt::Retained& config : mqtt::DiscoveryConfigs(topics, "1.0")) {
        const auto json = nlohmann::json::parse(config.payload);
        if (!json.contains("payload_on") && config.topic.find("binary_sensor") == std::string::npos) continue;
        const std::string tmpl = json["value_template"];
        EXPECT_NE(tmpl.find("'None' if value_json."), std::string::npos) << tmpl;
    }
}

}  // namespace

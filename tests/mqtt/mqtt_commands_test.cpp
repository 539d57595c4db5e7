// What a command topic's payload asks for, or why it is refused.
#include <string>
#include <variant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "mqtt/mqtt_commands.h"

namespace {

struct CommandCase {
    const char* object;
    const char* payload;
    // Taken: the setting and its value; refused: a part of the reason.
    mqtt::Setting setting = mqtt::Setting::Save;
    double value = 0;
    bool on = false;
    const char* error = nullptr;
};

class ParseCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(ParseCommand, TakesThePayloadOrSaysWhyNot) {
    const CommandCase& c = GetParam();
    const auto parsed = mqtt::ParseCommand(c.object, c.payload);
    if (c.error) {
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.object << " " << c.payload;
        EXPECT_NE(std::get<std::string>(parsed).find(c.error), std::string::npos) << std::get<std::string>(parsed);
        return;
    }
    ASSERT_TRUE(std::holds_alternative<mqtt::MqttCommand>(parsed)) << std::get<std::string>(parsed);
    const auto& command = std::get<mqtt::MqttCommand>(parsed);
    EXPECT_EQ(command.setting, c.setting);
    EXPECT_DOUBLE_EQ(command.value, c.value);
    EXPECT_EQ(command.on, c.on);
}

using mqtt::Setting;
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCommand,
    testing::Values(CommandCase{"output_voltage", "12.5", Setting::OutputVoltage, 12.5},
                    CommandCase{"output_voltage", " 7.504\n", Setting::OutputVoltage, 7.5},
                    CommandCase{"output_voltage", "99", Setting::OutputVoltage, 99},
                    CommandCase{"output_voltage", "0", Setting::OutputVoltage, 0},
                    CommandCase{"voltage_limit", "30.4", Setting::VoltageLimit, 30},
                    CommandCase{"current_limit", "10", Setting::CurrentLimit, 10},
                    CommandCase{"power_limit", "300", Setting::PowerLimit, 300},
                    CommandCase{"output", "ON", Setting::Output, 0, true},
                    CommandCase{"output", "off", Setting::Output, 0, false},
                    CommandCase{"remote", "On", Setting::Remote, 0, true}, CommandCase{"save", "PRESS", Setting::Save},
                    CommandCase{"output_voltage", "99.01", Setting::Save, 0, false,
                                "99.01 V is out of range: 0 to 99.00 V"},
                    CommandCase{"output_voltage", "-0.01", Setting::Save, 0, false, "out of range"},
                    CommandCase{"voltage_limit", "99.6", Setting::Save, 0, false, "out of range: 0 to 99 V"},
                    CommandCase{"current_limit", "10.01", Setting::Save, 0, false, "out of range: 0 to 10.00 A"},
                    CommandCase{"power_limit", "301", Setting::Save, 0, false, "out of range: 0 to 300 W"},
                    CommandCase{"power_limit", "1e308", Setting::Save, 0, false, "out of range"},
                    CommandCase{"output_voltage", "", Setting::Save, 0, false, "is no number"},
                    CommandCase{"output_voltage", "12V", Setting::Save, 0, false, "\"12V\" is no number"},
                    CommandCase{"output_voltage", "nan", Setting::Save, 0, false, "is no number"},
                    CommandCase{"output_voltage", "inf", Setting::Save, 0, false, "is no number"},
                    CommandCase{"output", "1", Setting::Save, 0, false, "neither ON nor OFF"},
                    CommandCase{"save", "now", Setting::Save, 0, false, "is not PRESS"},
                    CommandCase{"margin", "5", Setting::Save, 0, false, "no such command \"margin\""}));

TEST(ParseCommand, RefusesAPayloadLongerThanItsBound) {
    const auto parsed = mqtt::ParseCommand("output_voltage", std::string(mqtt::kMaxPayload + 1, '1'));
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_NE(std::get<std::string>(parsed).find("longer than"), std::string::npos);
}

struct ResultCase {
    mqtt::Outcome outcome;
    const char* reason;
    const char* result;
};

class ResultJson : public testing::TestWithParam<ResultCase> {};

TEST_P(ResultJson, NamesTheCommandItsOutcomeAndWhy) {
    const ResultCase& c = GetParam();
    const auto json = nlohmann::json::parse(mqtt::ResultJson("output_voltage", "12.5", c.outcome, c.reason));
    EXPECT_EQ(json["command"], "output_voltage");
    EXPECT_EQ(json["payload"], "12.5");
    EXPECT_EQ(json["result"], c.result);
    if (c.outcome == mqtt::Outcome::Accepted) {
        EXPECT_FALSE(json.contains("reason"));
    } else {
        EXPECT_EQ(json["reason"], c.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ResultJson,
                         testing::Values(ResultCase{mqtt::Outcome::Accepted, "", "accepted"},
                                         ResultCase{mqtt::Outcome::Refused, "out of range", "refused"},
                                         ResultCase{mqtt::Outcome::Failed, "the line did not go out", "failed"}));

TEST(ResultJson, AnyonesBytesStillGiveJson) {
    const std::string payload = "\xff\xfe" + std::string(200, 'x');
    const auto json = nlohmann::json::parse(mqtt::ResultJson("\xc3", payload, mqtt::Outcome::Refused, "why"));
    EXPECT_LE(json["payload"].get<std::string>().size(), mqtt::kMaxPayload + 4);
}

}  // namespace

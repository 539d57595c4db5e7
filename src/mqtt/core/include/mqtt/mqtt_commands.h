// What may be asked over MQTT: one command topic an object, its payload
// read, bounded and refused with a reason as a user reads it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/protocol.h"

namespace mqtt {

enum class Setting { OutputVoltage, VoltageLimit, CurrentLimit, PowerLimit, Output, Remote, Save };

struct CommandSpec {
    Setting setting;
    const char* object;  // its topic's last level and its discovery object
    const char* name;    // as Home Assistant shows it
    // A number's bounds, decimals and unit; unused for the others.
    double max = 0;
    int decimals = 0;
    const char* unit = nullptr;
};

// clang-format off
inline constexpr std::array<CommandSpec, 7> kCommands = {{
    {Setting::OutputVoltage, "output_voltage", "Output voltage", protocol::kMaxOutputVoltage, 2, "V"},
    {Setting::VoltageLimit,  "voltage_limit",  "Voltage limit",  protocol::kMaxVoltageLimit,  0, "V"},
    {Setting::CurrentLimit,  "current_limit",  "Current limit",  protocol::kMaxCurrentLimit,  2, "A"},
    {Setting::PowerLimit,    "power_limit",    "Power limit",    protocol::kMaxPowerLimit,    0, "W"},
    {Setting::Output,        "output",         "Output"},
    {Setting::Remote,        "remote",         "Remote operation"},
    {Setting::Save,          "save",           "Save limits"},
}};
// clang-format on

constexpr bool IsNumber(Setting setting) {
    return setting == Setting::OutputVoltage || setting == Setting::VoltageLimit || setting == Setting::CurrentLimit ||
           setting == Setting::PowerLimit;
}

inline constexpr std::string_view kOn = "ON";
inline constexpr std::string_view kOff = "OFF";
inline constexpr std::string_view kPress = "PRESS";
inline constexpr std::size_t kMaxPayload = 64;

struct MqttCommand {
    Setting setting;
    double value = 0;  // a number's, at its decimals
    bool on = false;   // the output's and the remote operation's
};

// The command, or why it is refused.
std::variant<MqttCommand, std::string> ParseCommand(std::string_view object, std::string_view payload);

enum class Outcome { Accepted, Refused, Failed };

// What zeltrik/ID/result says of a command; reason empty when accepted.
std::string ResultJson(std::string_view object, std::string_view payload, Outcome outcome, std::string_view reason);

}  // namespace mqtt

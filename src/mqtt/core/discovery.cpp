/*
 * Builds the retained messages from which Home Assistant sets up the panel's entities. The table
 * kEntities drives it all: a row names the entity, the state key it shows and the command it
 * sends, and Config turns that row into JSON. Commands come from kCommands, so the limits shown to
 * the user are those ParseCommand enforces. RetainedTopics walks the same table, so what was
 * published can be found again and cleared.
 */
#include "mqtt/discovery.h"

#include <array>

#include <nlohmann/json.hpp>

#include "mqtt/mqtt_commands.h"
#include "readings/reading_table.h"
#include "readings/readings_json.h"
#include "version/identity.h"

namespace mqtt {
namespace {

// One row of the table. component and object make up the discovery topic, and object also ends the
// unique id, so changing either leaves the config under the old topic on the broker.
struct Entity {
    const char* component;
    const char* object;
    const char* name;
    const char* deviceClass;  // nullptr: none
    const char* unit;         // nullptr: none
    const char* stateKey;     // its key in the state; nullptr: none
    bool lamp;                // the key is a lamp's: ON, OFF or unknown
    const CommandSpec* command;
};

// Indexes by the enum's value, so kCommands must list its entries in the order of Setting:
// Setting::Output is 4, and kCommands[4] is the output's.
constexpr const CommandSpec* Command(Setting setting) { return &kCommands[static_cast<std::size_t>(setting)]; }

// clang-format off
const std::array<Entity, 15> kEntities = {{
    {"sensor", "voltage",      "Voltage",      "voltage", kReadings[kVoltage].unit,     kReadingKeys[kVoltage],     false, nullptr},
    {"sensor", "current",      "Current",      "current", kReadings[kCurrent].unit,     kReadingKeys[kCurrent],     false, nullptr},
    {"sensor", "power",        "Power",        "power",   kReadings[kPower].unit,       kReadingKeys[kPower],       false, nullptr},
    {"sensor", "margin_plus",  "Margin plus",  nullptr,   kReadings[kMarginPlus].unit,  kReadingKeys[kMarginPlus],  false, nullptr},
    {"sensor", "margin_minus", "Margin minus", nullptr,   kReadings[kMarginMinus].unit, kReadingKeys[kMarginMinus], false, nullptr},
    {"binary_sensor", "overtemp", "Overtemperature", "heat", nullptr, kLampKeys[1].key, true, nullptr},
    {"binary_sensor", "fine",     "Fine stepping",   nullptr, nullptr, kLampKeys[2].key, true, nullptr},
    {"binary_sensor", "locked",   "Keys locked",     nullptr, nullptr, kLampKeys[4].key, true, nullptr},
    {"switch", "output", "Output",           nullptr, nullptr, kLampKeys[0].key, true, Command(Setting::Output)},
    {"switch", "remote", "Remote operation", nullptr, nullptr, kLampKeys[3].key, true, Command(Setting::Remote)},
    // The supply does not report the output voltage it was set to: Home Assistant shows what it sent.
    {"number", "output_voltage", "Output voltage", "voltage", "V", nullptr, false, Command(Setting::OutputVoltage)},
    {"number", "voltage_limit", "Voltage limit", "voltage", "V", kReadingKeys[kVoltageLimit], false, Command(Setting::VoltageLimit)},
    {"number", "current_limit", "Current limit", "current", "A", kReadingKeys[kCurrentLimit], false, Command(Setting::CurrentLimit)},
    {"number", "power_limit",   "Power limit",   "power",   "W", kReadingKeys[kPowerLimit],   false, Command(Setting::PowerLimit)},
    {"button", "save", "Save limits", nullptr, nullptr, nullptr, false, Command(Setting::Save)},
}};
// clang-format on

std::string ValueTemplate(const Entity& entity) {
    // The caller makes sure that stateKey is not null. For a lamp the test for none comes first,
    // because none also counts as false and would show as OFF.
    const std::string value = std::string("value_json.") + entity.stateKey;
    // Home Assistant takes "None" as unknown.
    if (entity.lamp) return "{{ 'None' if " + value + " is none else ('ON' if " + value + " else 'OFF') }}";
    return "{{ " + value + " }}";
}

nlohmann::json Config(const Entity& entity, const Topics& topics, const nlohmann::json& device) {
    // For the voltage of a panel with id lab this is zeltrik_lab_voltage. The panel's id in it
    // keeps two panels on one broker apart.
    const std::string uniqueId = topics.NodeId() + "_" + entity.object;
    // nlohmann json makes an object of a list of pairs that start with a string, and an array of
    // other lists. The extra braces around the availability therefore give an array of two
    // objects, and mode "all" asks for both to be available.
    nlohmann::json config{
        {"name", entity.name},
        {"unique_id", uniqueId},
        {"object_id", uniqueId},
        {"device", device},
        {"availability_mode", "all"},
        {"availability",
         {{{"topic", topics.Availability()},
           {"payload_available", std::string(kOnline)},
           {"payload_not_available", std::string(kOffline)}},
          {{"topic", topics.Link()},
           {"payload_available", std::string(kLinkUp)},
           {"payload_not_available", std::string(kLinkDown)}}}},
    };
    // An absent value is left out of the config altogether rather than written as null.
    if (entity.deviceClass) config["device_class"] = entity.deviceClass;
    if (entity.unit) config["unit_of_measurement"] = entity.unit;
    // The output voltage and the save button have no state key, so they get neither a state topic
    // nor a template.
    if (entity.stateKey) {
        config["state_topic"] = topics.State();
        config["value_template"] = ValueTemplate(entity);
    }
    // The string_view compares the text; comparing the two char pointers would compare addresses.
    // The binary sensors do not match.
    if (std::string_view(entity.component) == "sensor") config["state_class"] = "measurement";
    if (const CommandSpec* command = entity.command) {
        // The topic ends in the command's own object name, the one ParseCommand looks up.
        config["command_topic"] = topics.Command(command->object);
        if (IsNumber(command->setting)) {
            double step = 1;
            // One division by ten for each decimal: 2 decimals give a step of 0.01, none a step of
            // 1.
            for (int d = 0; d < command->decimals; ++d) step /= 10;
            config["min"] = 0;
            config["max"] = command->max;
            config["step"] = step;
            config["mode"] = "box";
        } else if (command->setting == Setting::Save) {
            config["payload_press"] = std::string(kPress);
        } else {
            config["payload_on"] = std::string(kOn);
            config["payload_off"] = std::string(kOff);
        }
    }
    return config;
}

}  // namespace

std::vector<Retained> DiscoveryConfigs(const Topics& topics, const std::string& version) {
    // Built once and copied into each config; the shared identifier is what joins the entities
    // into one device.
    const nlohmann::json device{{"identifiers", {topics.NodeId()}},
                                {"name", "ZELTRIK " + topics.Id()},
                                {"manufacturer", kManufacturer},
                                {"model", kModel},
                                {"sw_version", version}};
    std::vector<Retained> configs;
    for (const Entity& entity : kEntities)
        configs.push_back({topics.Discovery(entity.component, entity.object), Config(entity, topics, device).dump()});
    return configs;
}

// Lists the topics only. A row taken out of kEntities or renamed drops out of this list too, so
// its old config would no longer be cleared. The state and result topics are not in it.
std::vector<std::string> RetainedTopics(const Topics& topics) {
    std::vector<std::string> retained;
    for (const Entity& entity : kEntities) retained.push_back(topics.Discovery(entity.component, entity.object));
    retained.push_back(topics.Availability());
    retained.push_back(topics.Link());
    return retained;
}

}  // namespace mqtt

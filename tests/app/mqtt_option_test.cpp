// The broker's options as the command line takes them, before any window.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

// Binary mode keeps "\r\n" and a lone "\n" byte for byte. The stream is a temporary, destroyed at
// the end of its statement, so the file is written out and closed before the path is returned. A
// file left by an earlier run is overwritten.
std::string FileHolding(const std::string& name, const std::string& text) {
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

struct MqttCase {
    const char* name;
    std::vector<std::string> arguments;
    // An empty string differs from nullptr: it sets the variable to nothing. The case
    // EmptyEnvironmentPasswordIsNone expects that to count as no password.
    const char* environmentPassword;  // nullptr: none set
    // Taken: these; refused: the start of the line on standard error, status 2.
    std::string error = {};
    // From here on the fields are expectations for an accepted command line; a refused case leaves
    // them at their defaults and they are not compared.
    std::optional<std::string> password = std::nullopt;
    std::optional<std::string> id = std::nullopt;
    std::string caFile = {};
};

class MqttOptions : public testing::TestWithParam<MqttCase> {
protected:
    // The environment belongs to the process, so a password left set would reach tests that run
    // later. The destructor runs after a failed ASSERT too.
    ~MqttOptions() override { unsetenv("ZELTRIK_MQTT_PASSWORD"); }
};

TEST_P(MqttOptions, ReachTheRunOrEndWithStatus2AndWhy) {
    const MqttCase& c = GetParam();
    // Both branches are needed: unsetting also removes a value inherited from the shell that
    // started the tests, which would otherwise turn the case Plain into a password without a user.
    if (c.environmentPassword)
        setenv("ZELTRIK_MQTT_PASSWORD", c.environmentPassword, 1);
    else
        unsetenv("ZELTRIK_MQTT_PASSWORD");
    std::vector<std::string> arguments{"zeltrik", "--headless"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::ostringstream out, err;
    const ParsedCommandLine parsed = ParseCommandLine(arguments, out, err);
    // An empty error marks a case to be accepted. For the others the beginning of the line is
    // compared, and the test ends there because no run exists.
    if (!c.error.empty()) {
        EXPECT_FALSE(parsed.run);
        EXPECT_EQ(parsed.exitStatus, 2);
        EXPECT_EQ(err.str().substr(0, c.error.size()), c.error) << err.str();
        return;
    }
    ASSERT_TRUE(parsed.run) << err.str();
    // Both ASSERTs guard the reads below, which go through parsed.run and then through its mqtt.
    ASSERT_TRUE(parsed.run->mqtt);
    EXPECT_EQ(parsed.run->mqtt->broker.password, c.password);
    EXPECT_EQ(parsed.run->mqtt->id, c.id);
    EXPECT_EQ(parsed.run->mqtt->broker.caFile, c.caFile);
    // Accepted options are taken silently: any output would be a complaint about a command line
    // that runs.
    EXPECT_EQ(err.str(), "");
}

// Constants at namespace scope, so the files are written while the program starts up, before any
// test runs.
const std::string kCa = FileHolding("mqtt_ca.pem", "-----BEGIN CERTIFICATE-----\n");
// Only the first line is the password: the case expects "from file", without the line end and
// without the second line.
const std::string kPassword = FileHolding("mqtt_password", "from file\nsecond line\n");
// A file saved with DOS line ends: "\r" has to go along with "\n", leaving "dos".
const std::string kCrlfPassword = FileHolding("mqtt_password_crlf", "dos\r\n");
// Nothing is left once the line end is gone. Unlike an empty environment variable, this is
// refused, since the user named the file.
const std::string kEmptyPassword = FileHolding("mqtt_password_empty", "\n");
// One byte beyond the bound of 1024, so the smallest size that has to be refused.
const std::string kLongPassword = FileHolding("mqtt_password_long", std::string(1025, 'p'));
// The directory does not exist, so opening fails for any user, root included, and the reason is
// the same each time. Taking away read permission would not stop root.
const std::string kMissing = testing::TempDir() + "no_such_dir/password";

INSTANTIATE_TEST_SUITE_P(
    Table, MqttOptions,
    testing::Values(
        MqttCase{"Plain", {"--mqtt", "mqtt://broker"}, nullptr, "", std::nullopt},
        MqttCase{"PasswordFromTheEnvironment", {"--mqtt", "mqtt://u@broker"}, "env pass", "", "env pass"},
        MqttCase{"EmptyEnvironmentPasswordIsNone", {"--mqtt", "mqtt://broker"}, "", "", std::nullopt},
        MqttCase{"PasswordFileWinsOverTheEnvironment",
                 {"--mqtt", "mqtt://u@broker", "--mqtt-password-file", kPassword},
                 "env pass",
                 "",
                 "from file"},
        MqttCase{"PasswordFileLineEnd",
                 {"--mqtt", "mqtt://u@broker", "--mqtt-password-file", kCrlfPassword},
                 nullptr,
                 "",
                 "dos"},
        MqttCase{"Id", {"--mqtt", "mqtt://broker", "--mqtt-id", "bench_7"}, nullptr, "", std::nullopt, "bench_7"},
        MqttCase{
            "CaFile", {"--mqtt", "mqtts://broker", "--mqtt-ca", kCa}, nullptr, "", std::nullopt, std::nullopt, kCa},
        MqttCase{"BadUrl", {"--mqtt", "tcp://broker"}, nullptr, "zeltrik: --mqtt: \"tcp://broker\" is no mqtt://"},
        MqttCase{"PasswordInTheUrl",
                 {"--mqtt", "mqtt://u:p@broker"},
                 nullptr,
                 "zeltrik: --mqtt: no password in the address"},
        MqttCase{"PasswordWithoutAUser",
                 {"--mqtt", "mqtt://broker"},
                 "env pass",
                 "zeltrik: --mqtt: a password needs a user"},
        MqttCase{"UnreadablePasswordFile",
                 {"--mqtt", "mqtt://u@broker", "--mqtt-password-file", kMissing},
                 nullptr,
                 "zeltrik: --mqtt-password-file: cannot read " + kMissing + ": No such file or directory"},
        MqttCase{"EmptyPasswordFile",
                 {"--mqtt", "mqtt://u@broker", "--mqtt-password-file", kEmptyPassword},
                 nullptr,
                 "zeltrik: --mqtt-password-file: " + kEmptyPassword + " holds no password"},
        MqttCase{"PasswordFileBeyondItsBound",
                 {"--mqtt", "mqtt://u@broker", "--mqtt-password-file", kLongPassword},
                 nullptr,
                 "zeltrik: --mqtt-password-file: " + kLongPassword + " holds more than 1024 bytes"},
        MqttCase{"EnvironmentPasswordBeyondItsBound",
                 {"--mqtt", "mqtt://u@broker"},
                 "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
                 "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
                 "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
                 "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
                 "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
                 "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
                 "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
                 "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
                 "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
                 "pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp"
                 "ppppppppppppppppppppppppp",
                 "zeltrik: ZELTRIK_MQTT_PASSWORD holds more than 1024 bytes."},
        MqttCase{"CaWithoutTls",
                 {"--mqtt", "mqtt://broker", "--mqtt-ca", kCa},
                 nullptr,
                 "zeltrik: --mqtt-ca needs an mqtts:// broker."},
        MqttCase{"UnreadableCa",
                 {"--mqtt", "mqtts://broker", "--mqtt-ca", kMissing},
                 nullptr,
                 "zeltrik: --mqtt-ca: cannot read " + kMissing + ": No such file or directory"},
        MqttCase{"BadId",
                 {"--mqtt", "mqtt://broker", "--mqtt-id", "Bench-7"},
                 nullptr,
                 "zeltrik: --mqtt-id: \"Bench-7\" holds other characters than a-z, 0-9 and _"},
        MqttCase{"IdWithoutBroker",
                 {"--record", kCa + ".csv", "--mqtt-id", "b"},
                 nullptr,
                 "zeltrik: --mqtt-id needs --mqtt."},
        MqttCase{
            "ForgetWithoutBroker", {"--scpi", "0", "--mqtt-forget"}, nullptr, "zeltrik: --mqtt-forget needs --mqtt."},
        MqttCase{"PasswordFileWithoutBroker",
                 {"--scpi", "0", "--mqtt-password-file", kPassword},
                 nullptr,
                 "zeltrik: --mqtt-password-file needs --mqtt."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

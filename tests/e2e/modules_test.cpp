// The built program loads Qt Network, Qt SerialPort and libmosquitto with its
// modules, only for a run that asks for their tools; a program whose modules are missing
// says so in one line and goes on without them, or ends when they were all
// it was asked for.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include "e2e/sim_process.h"

namespace {

// The libraries the process has mapped now.
std::string Maps(const QProcess& program) {
    // The entry exists only while the process lives, so the maps have to be read before End.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    // An absence check would pass on this empty string, so the tests also look for a library that
    // must be there.
    if (!maps.open(QIODevice::ReadOnly)) return {};
    return maps.readAll().toStdString();
}

// Polls for up to 8 s and adds what it reads to err, so text that arrives in two pieces is still
// found and the caller can print the whole output on failure. An early end of the program does not
// cut the wait short.
bool Said(QProcess& program, std::string& err, const char* what) {
    return WaitUntil(
        [&] {
            err += program.readAllStandardError().toStdString();
            return err.find(what) != std::string::npos;
        },
        8000);
}

// Only while it runs: a finished one has no process id left to signal.
void End(QProcess& program) {
    if (program.state() != QProcess::Running) return;
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    // SIGTERM gets 5 s to work; after that the process is killed, so that it does not outlive the
    // test.
    if (!program.waitForFinished(5000)) program.kill();
}

TEST(Modules, APlainStartMapsNoLibraryOfAModule) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    QProcess panel;
    // A fatal failure inside a helper only returns from that helper; the macro makes it end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(StartPanelBinary(panel, dir.path(), sim.Device()));
    // Queries at the simulator show that the panel has opened its port and is polling, so the maps
    // are those of a working run.
    ASSERT_TRUE(WaitUntil([&] { return sim.Queries().size() >= 3; }, 8000));
    const std::string maps = Maps(panel);
    End(panel);
    EXPECT_NE(maps.find("libQt6Widgets.so"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libQt6Network.so"), std::string::npos);
    // The panel has been polling, so it reaches the port without Qt SerialPort.
    EXPECT_EQ(maps.find("libQt6SerialPort.so"), std::string::npos);
    for (const char* library : {"libmosquitto.so", "libssl.so", "libcrypto.so", "libmicrohttpd.so"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

// No broker listens there: the client is loaded all the same, and keeps trying.
TEST(Modules, TheBrokerClientBringsLibmosquittoWithItsModule) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    QProcess panel;
    ASSERT_NO_FATAL_FAILURE(StartPanelBinary(panel, dir.path(), sim.Device(), {"--mqtt", "mqtt://127.0.0.1:1"}));
    ASSERT_TRUE(WaitUntil([&] { return sim.Queries().size() >= 3; }, 8000));
    const std::string maps = Maps(panel);
    End(panel);
    EXPECT_NE(maps.find("zeltrik-mqtt.so"), std::string::npos) << maps;
    EXPECT_NE(maps.find("libmosquitto.so"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libQt6Network.so"), std::string::npos);
}

TEST(Modules, TheGatewayBringsQtNetworkWithItsModule) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    QProcess panel;
    ASSERT_NO_FATAL_FAILURE(StartPanelBinary(panel, dir.path(), sim.Device(), {"--scpi", "127.0.0.1:0"}));
    std::string err;
    // Waits for the listening line, not for queries: once it is out, the gateway's module is
    // mapped. Port 0 lets the system choose, so the text stops before the number.
    ASSERT_TRUE(Said(panel, err, "zeltrik: SCPI on 127.0.0.1:")) << err;
    const std::string maps = Maps(panel);
    End(panel);
    EXPECT_NE(maps.find("zeltrik-network.so"), std::string::npos) << maps;
    EXPECT_NE(maps.find("libQt6Network.so"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libQt6SerialPort.so"), std::string::npos);
}

// A run that must end. Here line is only the middle of the message: the test puts "zeltrik: "
// before it and " is in none of " after it.
struct MissingCase {
    const char* name;
    QStringList arguments;
    const char* line;
};

class MissingModule : public testing::TestWithParam<MissingCase> {};

// The program alone in a folder of its own: no module beside it, none in the
// library folder an install puts them in.
TEST_P(MissingModule, IsOneLineAndEndsARunThatAskedOnlyForItsTool) {
    const MissingCase& c = GetParam();
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("zeltrik"));
    // QFile::copy keeps the permissions, so the copy can be executed.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELTRIK_PATH), program));
    SimProcess sim(dir.path());
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZELTRIK_COM2", sim.Device());
    // Two of the cases have no --headless, so a platform that needs no display is named.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(dir.path());
    run.start(program, c.arguments);
    ASSERT_TRUE(run.waitForFinished(8000));
    EXPECT_EQ(run.exitCode(), 2);
    const std::string err = run.readAllStandardError().toStdString();
    // rfind from position 0 can match only at the start, so nothing may be printed before this
    // message.
    EXPECT_EQ(err.rfind(std::string("zeltrik: ") + c.line + " is in none of ", 0), 0u) << err;
    EXPECT_NE(err.find(dir.path().toStdString()), std::string::npos) << "names where it looked: " << err;
    // The first newline must also be the last character. With empty output both sides wrap to the
    // same value and this holds, but the prefix check has failed by then.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

INSTANTIATE_TEST_SUITE_P(
    Program, MissingModule,
    testing::Values(MissingCase{"ListPorts", {"--list-ports"}, "the serial ports cannot be listed: zeltrik-ports.so"},
                    MissingCase{"Scpi",
                                {"--headless", "--scpi", "127.0.0.1:0"},
                                "--scpi: the network tools cannot be loaded: zeltrik-network.so"},
                    MissingCase{"Metrics",
                                {"--headless", "--metrics", "127.0.0.1:0"},
                                "--metrics: the network tools cannot be loaded: zeltrik-network.so"},
                    MissingCase{"Mqtt",
                                {"--headless", "--mqtt", "mqtt://127.0.0.1:1"},
                                "--mqtt: the MQTT client cannot be loaded: zeltrik-mqtt.so"},
                    MissingCase{"MqttForget",
                                {"--mqtt", "mqtt://127.0.0.1:1", "--mqtt-forget"},
                                "--mqtt-forget: the MQTT client cannot be loaded: zeltrik-mqtt.so"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that must go on. Here line includes "zeltrik: ", because Said searches for it as it
// stands.
struct GoingCase {
    const char* name;
    QStringList arguments;
    const char* line;
    QStringList beside;  // the modules copied beside the program
};

class MissingModuleGoing : public testing::TestWithParam<GoingCase> {};

TEST_P(MissingModuleGoing, LeavesARunWithAnotherToolGoingWithoutIt) {
    const GoingCase& c = GetParam();
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("zeltrik"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELTRIK_PATH), program));
    const QDir built = QFileInfo(QStringLiteral(ZELTRIK_PATH)).dir();
    // With an empty list the program stands alone; otherwise the listed modules lie beside it and
    // the others stay missing.
    for (const QString& module : c.beside) ASSERT_TRUE(QFile::copy(built.filePath(module), dir.filePath(module)));
    SimProcess sim(dir.path());
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZELTRIK_COM2", sim.Device());
    run.setProcessEnvironment(env);
    // readings.csv is a relative name, so the working directory puts it in the temporary folder.
    run.setWorkingDirectory(dir.path());
    run.start(program, c.arguments);
    std::string err;
    ASSERT_TRUE(Said(run, err, c.line)) << err;
    EXPECT_TRUE(WaitUntil([&] { return sim.Queries().size() >= 3; }, 8000)) << "the poll goes on";
    EXPECT_EQ(run.state(), QProcess::Running) << err;
    End(run);
    // A run that polled and was then stopped by SIGTERM gives 1, where a refused one gives 2.
    EXPECT_EQ(run.exitCode(), 1);
}

// The first two cases keep --record, which works with no module beside the program. The third has
// the network module but not the MQTT one, so the gateway alone keeps the run going.
INSTANTIATE_TEST_SUITE_P(
    Program, MissingModuleGoing,
    testing::Values(GoingCase{"Scpi",
                              {"--headless", "--scpi", "127.0.0.1:0", "--record", "readings.csv"},
                              "zeltrik: --scpi: the network tools cannot be loaded: zeltrik-network.so",
                              {}},
                    GoingCase{"Mqtt",
                              {"--headless", "--mqtt", "mqtt://127.0.0.1:1", "--record", "readings.csv"},
                              "zeltrik: --mqtt: the MQTT client cannot be loaded: zeltrik-mqtt.so",
                              {}},
                    GoingCase{"MqttBesideTheGateway",
                              {"--headless", "--mqtt", "mqtt://127.0.0.1:1", "--scpi", "127.0.0.1:0"},
                              "zeltrik: --mqtt: the MQTT client cannot be loaded: zeltrik-mqtt.so",
                              {QStringLiteral("zeltrik-network.so")}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

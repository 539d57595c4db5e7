// The built program loads Qt Network and Qt SerialPort with its modules, only
// for a run that asks for their tools; a program whose modules are missing
// says so in one line and goes on without them, or ends when they were all
// it was asked for.
#include <signal.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include "e2e/sim_process.h"

namespace {

// The libraries the process has mapped now.
std::string Maps(const QProcess& program) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    if (!maps.open(QIODevice::ReadOnly)) return {};
    return maps.readAll().toStdString();
}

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
    if (!program.waitForFinished(5000)) program.kill();
}

TEST(Modules, APlainStartMapsNeitherQtNetworkNorQtSerialPort) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    QProcess panel;
    ASSERT_NO_FATAL_FAILURE(StartPanelBinary(panel, dir.path(), sim.Device()));
    ASSERT_TRUE(WaitUntil([&] { return sim.Queries().size() >= 3; }, 8000));
    const std::string maps = Maps(panel);
    End(panel);
    EXPECT_NE(maps.find("libQt6Widgets.so"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libQt6Network.so"), std::string::npos);
    EXPECT_EQ(maps.find("libQt6SerialPort.so"), std::string::npos);
}

TEST(Modules, TheGatewayBringsQtNetworkWithItsModule) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    QProcess panel;
    ASSERT_NO_FATAL_FAILURE(StartPanelBinary(panel, dir.path(), sim.Device(), {"--scpi", "127.0.0.1:0"}));
    std::string err;
    ASSERT_TRUE(Said(panel, err, "zeltrik: SCPI on 127.0.0.1:")) << err;
    const std::string maps = Maps(panel);
    End(panel);
    EXPECT_NE(maps.find("zeltrik-network.so"), std::string::npos) << maps;
    EXPECT_NE(maps.find("libQt6Network.so"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libQt6SerialPort.so"), std::string::npos);
}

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
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELTRIK_PATH), program));
    SimProcess sim(dir.path());
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZELTRIK_COM2", sim.Device());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(dir.path());
    run.start(program, c.arguments);
    ASSERT_TRUE(run.waitForFinished(8000));
    EXPECT_EQ(run.exitCode(), 2);
    const std::string err = run.readAllStandardError().toStdString();
    EXPECT_EQ(err.rfind(std::string("zeltrik: ") + c.line + " is in none of ", 0), 0u) << err;
    EXPECT_NE(err.find(dir.path().toStdString()), std::string::npos) << "names where it looked: " << err;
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
                                "--metrics: the network tools cannot be loaded: zeltrik-network.so"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MissingModule, LeavesARunWithAnotherToolGoingWithoutTheGateway) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("zeltrik"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZELTRIK_PATH), program));
    SimProcess sim(dir.path());
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZELTRIK_COM2", sim.Device());
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(dir.path());
    run.start(program, {"--headless", "--scpi", "127.0.0.1:0", "--record", "readings.csv"});
    std::string err;
    ASSERT_TRUE(Said(run, err, "zeltrik: --scpi: the network tools cannot be loaded: zeltrik-network.so")) << err;
    EXPECT_TRUE(WaitUntil([&] { return sim.Queries().size() >= 3; }, 8000)) << "the poll goes on";
    EXPECT_EQ(run.state(), QProcess::Running) << err;
    End(run);
    EXPECT_EQ(run.exitCode(), 1);
}

}  // namespace

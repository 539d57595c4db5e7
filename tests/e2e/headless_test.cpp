// The built program without a window and without any display: boxes as lines
// on standard error, the retries going on, the gateway's start-up errors.
#include <signal.h>

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "e2e/sim_process.h"

namespace {

// No display of any kind, and the platform left for the program to choose
// unless one is named.
void StartWithoutDisplay(QProcess& program, const QString& dir, const QString& device, const QStringList& arguments,
                         const char* platform = nullptr) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QLatin1String(name));
    if (platform) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(platform));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent/zeltrik-test"));
    env.insert(QStringLiteral("ZELTRIK_COM2"), device);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(dir);
    program.start(QStringLiteral(ZELTRIK_PATH), arguments);
    ASSERT_TRUE(program.waitForStarted(5000));
}

// Standard error read so far, until has holds or 10 s pass.
bool ErrorsUntil(QProcess& program, QByteArray& err, const std::function<bool(const QByteArray&)>& has) {
    return WaitUntil(
               [&] {
                   err += program.readAllStandardError();
                   return has(err) || program.state() == QProcess::NotRunning;
               },
               10000) &&
           has(err);
}

TEST(Headless, TheOpenFailureIsALineOnStandardErrorAndThePortIsTriedAgainUntilSigtermEndsIt) {
    QTemporaryDir dir;
    QProcess program;
    const QString device = dir.filePath("no-such-device");
    StartWithoutDisplay(program, dir.path(), device, {"--headless", "--scpi", "127.0.0.1:0"});
    const QByteArray told = "zeltrik: cannot open COM2 (" + device.toLocal8Bit() + "): No such file or directory\n";
    QByteArray err;
    ASSERT_TRUE(ErrorsUntil(program, err, [&](const QByteArray& e) { return e.contains(told); })) << err.toStdString();
    // The box would only say it again.
    EXPECT_FALSE(err.contains("Open Com2 Fail !")) << err.toStdString();
    EXPECT_TRUE(err.contains("zeltrik: SCPI on 127.0.0.1:")) << err.toStdString();
    ASSERT_TRUE(ErrorsUntil(program, err, [](const QByteArray& e) { return e.contains("COM2 is not open; trying"); }))
        << err.toStdString();
    // Nobody had to answer anything: it is still running, and says so once.
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(err.count(told), 1) << err.toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
}

// Where the gateway listens once the name is resolved; loopback, so no warning.
TEST(Headless, ServesScpiOnALoopbackNameWithoutAWarning) {
    for (const char* where : {"localhost:0", "[::ffff:127.0.0.1]:0"}) {
        QTemporaryDir dir;
        QProcess program;
        StartWithoutDisplay(program, dir.path(), dir.filePath("no-such-device"), {"--headless", "--scpi", where});
        QByteArray err;
        EXPECT_TRUE(ErrorsUntil(program, err, [](const QByteArray& e) { return e.contains("cannot open COM2"); }))
            << where << ": " << err.toStdString();
        EXPECT_TRUE(err.contains("zeltrik: SCPI on 127.0.0.1:") || err.contains("zeltrik: SCPI on [::1]:"))
            << where << ": " << err.toStdString();
        EXPECT_FALSE(err.contains("open to anyone")) << where << ": " << err.toStdString();
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(5000));
    }
}

TEST(Headless, ClosesAnScpiClientSilentForTheIdleLimit) {
    QTemporaryDir dir;
    QProcess program;
    StartWithoutDisplay(program, dir.path(), dir.filePath("no-such-device"),
                        {"--headless", "--scpi", "127.0.0.1:0", "--scpi-idle", "1"});
    QByteArray err;
    ASSERT_TRUE(ErrorsUntil(program, err, [](const QByteArray& e) { return e.contains("SCPI on 127.0.0.1:"); }))
        << err.toStdString();
    const int at = err.indexOf("SCPI on 127.0.0.1:") + 18;
    const quint16 port = err.mid(at, err.indexOf('\n', at) - at).toUShort();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(5000));
    EXPECT_TRUE(client.waitForDisconnected(10000));
    EXPECT_TRUE(ErrorsUntil(program, err, [](const QByteArray& e) {
        return e.contains("closed: it sent nothing for 1 s");
    })) << err.toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(5000));
}

// A device that is not there is said once, with the tries; the failed
// queries and the silence that follow from it are not news. The device comes
// on the same path, and the supply is recorded.
TEST(Headless, APortThatNeverOpenedIsOneLineAndTheTriesUntilTheDeviceComes) {
    QTemporaryDir dir;
    const QString link = dir.filePath("supply");
    const QString csv = dir.filePath("run.csv");
    QProcess program;
    StartWithoutDisplay(program, dir.path(), link, {"--headless", "--record", csv});
    const auto rows = [&](const char* online) {
        QFile file(csv);
        if (!file.open(QIODevice::ReadOnly)) return 0;
        int count = 0;
        for (const QByteArray& line : file.readAll().split('\n')) count += line.trimmed().endsWith(online) ? 1 : 0;
        return count;
    };
    // Rows come a cycle apart, answered or not.
    ASSERT_TRUE(WaitUntil([&] { return rows(",0") >= 3 || program.state() != QProcess::Running; }, 10000));
    ASSERT_EQ(program.state(), QProcess::Running);
    const QByteArray before = program.readAllStandardError();

    SimProcess sim(dir.path(), "late", {"--link", link});
    ASSERT_TRUE(WaitUntil([&] { return rows(",1") >= 1; }, 10000));
    const QByteArray after = program.readAllStandardError();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(5000));

    EXPECT_EQ(before.toStdString(), "zeltrik: cannot open COM2 (" + link.toStdString() +
                                        "): No such file or directory\n"
                                        "zeltrik: COM2 is not open; trying it every 2 s\n");
    EXPECT_FALSE(after.contains("TX Char Error!")) << after.toStdString();
    EXPECT_FALSE(after.contains("no reply")) << after.toStdString();
    EXPECT_FALSE(sim.Queries().empty());
}

TEST(Headless, PollsTheSupplyAndRecordsIt) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    const QString csv = dir.filePath("run.csv");
    QProcess program;
    StartWithoutDisplay(program, dir.path(), sim.Device(), {"--headless", "--record", csv});
    EXPECT_TRUE(WaitUntil([&] { return sim.Queries().size() >= 20; }, 8000));
    ::kill(static_cast<pid_t>(program.processId()), SIGHUP);
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitCode(), 1);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_GE(file.readAll().count('\n'), 2);  // the header and a row at least
}

// Qt would end a program that needs a platform plugin it cannot load.
TEST(Headless, NeedsNoPlatformPluginToPollAndRecord) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    const QString csv = dir.filePath("run.csv");
    QProcess program;
    StartWithoutDisplay(program, dir.path(), sim.Device(), {"--headless", "--record", csv}, "nonexistent");
    EXPECT_TRUE(WaitUntil([&] { return sim.Queries().size() >= 20; }, 8000));
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(5000));
    const QByteArray err = program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(program.exitCode(), 1) << err.toStdString();
    EXPECT_FALSE(err.contains("platform plugin")) << err.toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_GE(file.readAll().count('\n'), 2);
}

// What starts it with an argument (a port name, as the original was often
// started) gets a program that polls.
TEST(Headless, AStrayArgumentIsNamedOnceAndTheProgramPolls) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    QProcess program;
    StartWithoutDisplay(program, dir.path(), sim.Device(), {"COM1", "--headless", "--record", dir.filePath("run.csv")});
    EXPECT_TRUE(WaitUntil([&] { return sim.Queries().size() >= 20; }, 8000));
    // A program that has ended has no process id: a kill of 0 would end the test's own group.
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitCode(), 1);
    const QByteArray err = program.readAllStandardError();
    EXPECT_EQ(err.count("zeltrik: ignoring the argument 'COM1'"), 1) << err.toStdString();
}

struct RefusedCase {
    const char* name;
    QStringList arguments;  // "TAKEN" stands for a port that is in use
    const char* errHas;
};

class HeadlessRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(HeadlessRefused, EndsWithStatus2AndSaysWhy) {
    const RefusedCase& c = GetParam();
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    QStringList arguments = c.arguments;
    arguments.replaceInStrings(QStringLiteral("TAKEN"), QString::number(taken.serverPort()));
    QTemporaryDir dir;
    QProcess program;
    StartWithoutDisplay(program, dir.path(), dir.filePath("no-such-device"), arguments);
    ASSERT_TRUE(program.waitForFinished(10000));
    const QByteArray err = program.readAllStandardError();
    EXPECT_EQ(program.exitCode(), 2) << err.toStdString();
    EXPECT_TRUE(err.contains(c.errHas)) << err.toStdString();
    // Nothing was polled: the start-up open was never tried.
    EXPECT_FALSE(err.contains("Open Com2 Fail !")) << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Program, HeadlessRefused,
    testing::Values(
        RefusedCase{"NoTool", {"--headless"}, "zeltrik: nothing would come out of --headless: name a tool"},
        RefusedCase{"Trend", {"--headless", "--trend", "--scpi", "0"}, "zeltrik: --trend needs a window"},
        RefusedCase{
            "PortTaken", {"--headless", "--scpi", "127.0.0.1:TAKEN"}, "zeltrik: SCPI: cannot listen on 127.0.0.1:"},
        RefusedCase{
            "NoIpAddress", {"--headless", "--scpi", "999.1.2.3:0"}, "zeltrik: SCPI: \"999.1.2.3\" is no IP address"},
        RefusedCase{"NameNotFound",
                    {"--headless", "--scpi", "no-such-host.invalid:0"},
                    "zeltrik: SCPI: \"no-such-host.invalid\" is no IP address"},
        RefusedCase{
            "AddressNotHere", {"--headless", "--scpi", "192.0.2.1:0"}, "zeltrik: SCPI: cannot listen on 192.0.2.1:0"},
        RefusedCase{
            "PortNoNumber", {"--headless", "--scpi", "five"}, "zeltrik: --scpi: \"five\": the port must be a number"},
        RefusedCase{"PortTooBig", {"--scpi", "65536"}, "zeltrik: --scpi: \"65536\": the port must be a number"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

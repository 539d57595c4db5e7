/*
 * Runs the simulated supply and the built program as child processes and lets a test follow both.
 * The simulator prints its device path as its first line of output; that path goes to the program
 * through ZELTRIK_COM2, so the two talk over that device. What the supply received is read back
 * from its log file, reread on each call and split by whether a line is one of the known poll
 * queries. Tests poll these lists through WaitUntil, since the log grows while they wait.
 */
#include "e2e/sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "protocol/protocol.h"

SimProcess::SimProcess(const QString& dir, const QString& name, const QStringList& extra)
    : log_(dir + "/" + name + ".log") {
    // Stdout stays readable here because it carries the device path; stderr goes to the test's
    // own.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(SUPPLY_SIM_PATH, QStringList{"--log", log_} + extra);
    if (!process_.waitForStarted(5000)) {
        ADD_FAILURE() << "supply-sim did not start";
        return;
    }
    QElapsedTimer waited;
    waited.start();
    while (!process_.canReadLine() && waited.elapsed() < 5000) process_.waitForReadyRead(100);
    device_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    if (device_.isEmpty()) ADD_FAILURE() << "supply-sim printed no device path";
}

SimProcess::~SimProcess() {
    process_.terminate();
    if (!process_.waitForFinished(3000)) process_.kill();
    process_.waitForFinished(1000);
}

std::vector<LoggedLine> SimProcess::Log() const {
    std::vector<LoggedLine> lines;
    std::ifstream in(log_.toStdString());
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        LoggedLine line{};
        fields >> line.ms;
        // For a line "120 SV 05.00", ms is 120 and skipping the blank leaves "SV 05.00", inner
        // space included.
        std::getline(fields >> std::ws, line.line);
        lines.push_back(line);
    }
    return lines;
}

std::vector<LoggedLine> SimProcess::Queries() const {
    std::vector<LoggedLine> queries;
    for (const LoggedLine& l : Log())
        for (const char* q : protocol::kQueries)
            if (l.line == q) queries.push_back(l);
    return queries;
}

std::vector<std::string> SimProcess::Commands() const {
    std::vector<std::string> commands;
    for (const LoggedLine& l : Log())
        if (std::none_of(protocol::kQueries.begin(), protocol::kQueries.end(),
                         [&](const char* q) { return l.line == q; }))
            commands.push_back(l.line);
    return commands;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        // done() is asked before the clock, so even a timeout of 0 gives it one try.
        if (waited.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

void StartPanelBinary(QProcess& panel, const QString& dir, const QString& device, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZELTRIK_COM2", device);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    panel.setProcessEnvironment(env);
    panel.setWorkingDirectory(dir);
    panel.start(ZELTRIK_PATH, arguments);
    ASSERT_TRUE(panel.waitForStarted(5000));
}

void RunPanelBinaryUntil(const QString& dir, const QString& device, const std::function<bool()>& done,
                         const QStringList& arguments) {
    QProcess panel;
    StartPanelBinary(panel, dir, device, arguments);
    // ASSERT_TRUE in StartPanelBinary returns only from that function, so the failure has to be
    // asked for here.
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(WaitUntil(done, 8000));
    panel.terminate();
    if (!panel.waitForFinished(3000)) panel.kill();
}

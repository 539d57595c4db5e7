// The metrics as a scrape finds them after what happened on the line: a
// reconnect under another device path, and sends that really failed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/panel_tools.h"
#include "e2e/panel_run.h"
#include "e2e/sim_process.h"
#include "fakes/scoped_env.h"
#include "modules/module_loader.h"
#include "panel/zeltrik.h"
#include "resources/panel_1001.h"

using namespace owl;

namespace {

// GET /metrics on a connection of its own, to the end; empty when nothing answered within 3 s.
std::string Scrape(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval limit{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) received.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return received;
}

// The line of that metric, labels and value; empty when the scrape has none.
std::string MetricLine(const std::string& scrape, const std::string& name) {
    const std::size_t at = scrape.find("\n" + name + "{");
    if (at == std::string::npos) return {};
    return scrape.substr(at + 1, scrape.find('\n', at + 1) - at - 1);
}

double MetricValue(const std::string& scrape, const std::string& name) {
    const std::string line = MetricLine(scrape, name);
    return line.empty() ? -1 : std::stod(line.substr(line.rfind(' ') + 1));
}

// The port of "zeltrik: metrics on 127.0.0.1:PORT" in what the program said.
std::optional<quint16> MetricsPort(const std::string& said) {
    const QRegularExpressionMatch match =
        QRegularExpression("zeltrik: metrics on 127\\.0\\.0\\.1:(\\d+)\\n").match(QString::fromStdString(said));
    if (!match.hasMatch()) return std::nullopt;
    return static_cast<quint16>(match.captured(1).toUInt());
}

// The program in this process with --metrics, its standard error kept.
class MetricsInPanel : public PanelRun {
protected:
    MetricsInPanel() {
        SetModuleFolders({QStringLiteral(ZELTRIK_BUILT_MODULES)});
        CommandLine options;
        options.metrics = scpi::ListenAddress{"127.0.0.1", 0, false};
        app = MakePanelWithTools(std::move(options), port, services);
    }
    ~MetricsInPanel() override { std::cerr.rdbuf(cerr_); }

    bool Online() const { return IsWindowEnabled(Control(kIdLampOnline)); }
    // A scrape off the loop's thread, so that the server in this process answers it.
    void StartScrape() {
        scrape_ =
            std::async(std::launch::async, [port = MetricsPort(said_.str()).value_or(0)] { return Scrape(port); });
    }
    bool Scraped() const {
        return scrape_.valid() && scrape_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }
    std::string TakeScrape() { return scrape_.get(); }

    std::ostringstream said_;
    std::streambuf* const cerr_ = std::cerr.rdbuf(said_.rdbuf());
    std::future<std::string> scrape_;
};

TEST_F(MetricsInPanel, TheDeviceLabelFollowsAReconnectUnderAnotherDevicePath) {
    auto first = std::make_unique<SimProcess>(dir.path(), "first");
    SimProcess second(dir.path(), "second");
    const std::string firstDevice = first->Device().toStdString();
    ScopedEnv device("ZELTRIK_COM2", first->Device().toLocal8Bit());
    std::string before;
    std::string after;
    const int status = RunWith({
        {[&] { return Online() && MetricsPort(said_.str()); }, [&] { StartScrape(); }},
        // The supply comes back on another device, as a bound adapter may.
        {[&] { return Scraped(); },
         [&] {
             before = TakeScrape();
             qputenv("ZELTRIK_COM2", second.Device().toLocal8Bit());
             first.reset();
         }},
        {[&] { return !Online(); }, [] {}},
        {[&] { return Online(); }, [&] { StartScrape(); }},
        {[&] { return Scraped(); },
         [&] {
             after = TakeScrape();
             Click(kIdKeyExit);
         }},
    });
    EXPECT_EQ(status, 1);
    EXPECT_NE(MetricLine(before, "zeltrik_link_up").find("device=\"" + firstDevice + "\""), std::string::npos)
        << before;
    EXPECT_NE(MetricLine(after, "zeltrik_link_up").find("device=\"" + second.Device().toStdString() + "\""),
              std::string::npos)
        << after;
    EXPECT_EQ(MetricValue(after, "zeltrik_reconnects_total"), 1) << after;
}

// The built program, headless, with a supply that goes away: each send that
// fails from then on is counted.
TEST(MetricsOfTheProgram, CountEverySendThatReallyFailed) {
    QTemporaryDir dir;
    auto sim = std::make_unique<SimProcess>(dir.path());
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(
        StartPanelBinary(program, dir.path(), sim->Device(), {"--headless", "--metrics", "127.0.0.1:0"}));
    std::string err;
    const auto said = [&](const char* what) {
        return WaitUntil(
            [&] {
                err += program.readAllStandardError().toStdString();
                return err.find(what) != std::string::npos;
            },
            8000);
    };
    ASSERT_TRUE(said("zeltrik: metrics on ")) << err;
    ASSERT_TRUE(WaitUntil([&] { return sim->Queries().size() >= 9; }, 8000));
    const quint16 port = MetricsPort(err).value_or(0);
    const std::string before = Scrape(port);

    sim.reset();
    ASSERT_TRUE(said("TX Char Error!")) << err;
    const std::string after = Scrape(port);
    ASSERT_EQ(program.state(), QProcess::Running) << err;
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(5000));

    EXPECT_EQ(MetricValue(before, "zeltrik_tx_errors_total"), 0) << before;
    EXPECT_GE(MetricValue(after, "zeltrik_tx_errors_total"), 1) << after;
}

}  // namespace

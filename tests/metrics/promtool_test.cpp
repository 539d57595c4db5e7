// Prometheus's own checker on the text: it parses it as the server would and
// lints names, types and help texts.
#include <gtest/gtest.h>
#include <QProcess>

#include <string_view>

#include "fakes/sample_readings.h"
#include "metrics/exposition.h"
#include "metrics/metrics_state.h"

namespace {

struct PromtoolCase {
    const char* name;
    Readings readings;
    // Text that ends up inside quoted label values, so quotes, backslashes and line breaks in it
    // need escaping.
    ExpositionLabels labels;
};
void PrintTo(const PromtoolCase& c, std::ostream* os) { *os << c.name; }

class Promtool : public ::testing::TestWithParam<PromtoolCase> {};

TEST_P(Promtool, ChecksTheTextClean) {
    constexpr std::string_view kPromtool = ZELTRIK_PROMTOOL;
    // CMake's find_program leaves a value ending in NOTFOUND when it finds nothing. A missing tool
    // fails the test, so the check cannot drop out unnoticed.
    ASSERT_FALSE(kPromtool.ends_with("NOTFOUND")) << "promtool not found: install the Debian package prometheus";
    MetricsState state;
    const auto t0 = MetricsState::Clock::time_point{};
    // Two online cycles come first so that the energy is above zero even in the offline case. The
    // row's own readings follow as the third.
    state.Feed(OnlineReadings(), t0);
    state.Feed(OnlineReadings(), t0 + std::chrono::milliseconds(1100));
    state.Feed(GetParam().readings, t0 + std::chrono::milliseconds(2200));
    state.CountReconnect();
    const std::string text = ExpositionText(state.Snapshot(t0 + std::chrono::seconds(3)), GetParam().labels);

    QProcess promtool;
    // Findings may come on either stream, and the one readAll below has to see both.
    promtool.setProcessChannelMode(QProcess::MergedChannels);
    promtool.start(QString::fromUtf8(kPromtool.data(), qsizetype(kPromtool.size())), {"check", "metrics"});
    ASSERT_TRUE(promtool.waitForStarted(10000)) << promtool.errorString().toStdString();
    promtool.write(text.data(), qint64(text.size()));
    // The tool reads its input to the end, so without this it would wait for more until
    // waitForFinished gives up.
    promtool.closeWriteChannel();
    ASSERT_TRUE(promtool.waitForFinished(30000));
    const QByteArray output = promtool.readAll();
    // After a crash the exit code means nothing, so the way the process ended is checked too.
    EXPECT_EQ(promtool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(promtool.exitCode(), 0) << output.toStdString() << "\n" << text;
    // A lint finding is printed even where the exit status lets it pass.
    EXPECT_TRUE(output.trimmed().isEmpty()) << output.toStdString();
}

// The odd labels hold a quote, a backslash, a line break and a byte that is not valid UTF-8, any
// of which could break the text format if written as it is.
INSTANTIATE_TEST_SUITE_P(Texts, Promtool,
                         ::testing::Values(PromtoolCase{"online", OnlineReadings(), {"COM2", "/dev/ttyUSB0", "1.0"}},
                                           PromtoolCase{"offline", OfflineReadings(), {"COM2", "/dev/ttyUSB0", "1.0"}},
                                           PromtoolCase{"odd_labels",
                                                        OnlineReadings(),
                                                        {"COM\"4", "/dev/serial/by-id/a\\b\nc\xFF", "1.0-rc\"1"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// From a click on "REM" to the first byte of its command on the far end of the
// line: the program runs in this process on a pseudo-terminal that the bench
// reads itself, while it polls as usual. Prints "name value" lines.
//   key_latency [CLICKS]
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <vector>

#include "in_process.h"
#include "link/posix_comm_port.h"
#include "protocol/protocol.h"
#include "pty_tap.h"
#include "resources/panel_1001.h"

namespace {

// 10 bits a byte at 2400 baud.
constexpr double kWireMsPerByte = 10.0 * 1000.0 / 2400.0;

struct Click {
    std::int64_t ns = 0;
    double latencyMs = 0;
    std::size_t bytesAhead = 0;
};

// The first byte of the key's command at or after index from, if it has come.
std::optional<std::size_t> CommandStart(const std::vector<PtyTap::Byte>& bytes, std::size_t from) {
    for (std::size_t i = from; i < bytes.size(); ++i)
        if (bytes[i].c == protocol::kGoRemote[0]) return i;
    return std::nullopt;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int clicks = argc > 1 ? std::atoi(argv[1]) : 50;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    PtyTap tap;
    qputenv("ZELTRIK_COM2", tap.SlavePath().c_str());
    PosixCommPort port;
    InProcessPanel panel(port);

    // Clicks at no fixed phase of the poll tick, the same ones every run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pauseMs(20, 130);
    std::vector<Click> done;
    std::size_t seen = 0;  // bytes looked at by the previous clicks
    std::int64_t clickAfter = 0;
    std::vector<InProcessPanel::Step> steps;
    steps.push_back({[&] { return tap.FirstByteNs().has_value(); }, [&] {}});
    for (int i = 0; i < clicks; ++i) {
        steps.push_back({[&] { return MonotonicNs() >= clickAfter; },
                         [&] {
                             // Everything before the click is behind it.
                             seen = tap.Received().size();
                             done.push_back({MonotonicNs(), 0, 0});
                             panel.Click(kIdKeyRemote);
                         }});
        steps.push_back({[&] {
                             const auto bytes = tap.Received();
                             const auto at = CommandStart(bytes, seen);
                             if (!at) return false;
                             Click& click = done.back();
                             click.latencyMs = static_cast<double>(bytes[*at].ns - click.ns) / 1e6;
                             click.bytesAhead = *at - seen;
                             return true;
                         },
                         [&] { clickAfter = MonotonicNs() + std::int64_t{pauseMs(random)} * 1'000'000; }});
    }
    if (!panel.Run(std::move(steps), 5000)) {
        std::fprintf(stderr, "key_latency: the command of click %zu never came\n", done.size());
        return 1;
    }

    std::vector<double> latencies;
    double worstOverWire = -1e9;
    std::size_t mostAhead = 0;
    for (const Click& c : done) {
        latencies.push_back(c.latencyMs);
        worstOverWire = std::max(worstOverWire, c.latencyMs - static_cast<double>(c.bytesAhead) * kWireMsPerByte);
        mostAhead = std::max(mostAhead, c.bytesAhead);
    }
    std::printf("key_clicks %zu\n", done.size());
    std::printf("key_latency_median_ms %.3f\n", Median(latencies));
    std::printf("key_latency_max_ms %.3f\n", *std::max_element(latencies.begin(), latencies.end()));
    std::printf("key_bytes_ahead_max %zu\n", mostAhead);
    std::printf("key_over_wire_max_ms %.3f\n", worstOverWire);
    return 0;
}

// SCPI round trips from loopback clients: each of CLIENTS threads sends
// "MEAS:VOLT?" 100 times a second for SECONDS and times each reply. Prints
// NAME_median_us, NAME_p99_us and NAME_replies ("name value" lines).
//   scpi_rtt PORT CLIENTS SECONDS NAME
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_client.h"

namespace {

using Clock = std::chrono::steady_clock;
// The send period, so a 5 second run makes about 500 requests per client.
constexpr auto kEvery = std::chrono::milliseconds(10);

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const int port = std::atoi(argv[1]);
    const int clients = std::atoi(argv[2]);
    const auto seconds = std::chrono::seconds(std::atoi(argv[3]));
    const std::string name = argv[4];
    std::mutex lock;
    std::vector<double> micros;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&] {
            const int fd = ConnectLoopback(port);
            if (fd < 0) return;
            // Kept per thread and merged once at the end, so clients don't wait on the lock
            // between round trips.
            std::vector<double> mine;
            std::string reply;
            const auto end = Clock::now() + seconds;
            // Steps along a fixed timetable, not from the last reply: after a first reply that
            // takes 25 ms, the requests due at 10 and 20 ms go out without a pause and the one due
            // at 30 waits.
            for (auto next = Clock::now(); next < end; next += kEvery) {
                std::this_thread::sleep_until(next);
                const auto sent = Clock::now();
                // A failure ends this client, but the times it already has still count.
                if (::write(fd, "MEAS:VOLT?\n", 11) != 11 || !ReadLine(fd, reply)) break;
                mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            }
            ::close(fd);
            const std::lock_guard<std::mutex> held(lock);
            micros.insert(micros.end(), mine.begin(), mine.end());
        });
    }
    for (std::thread& t : threads) t.join();
    if (micros.empty()) return 1;
    std::sort(micros.begin(), micros.end());
    // Rounds down to an index in the sorted times: with 1000 replies, 0.99 picks index 989 and 0.5
    // picks 499.
    const auto at = [&](double q) {
        return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    std::printf("%s_median_us %.1f\n%s_p99_us %.1f\n%s_replies %zu\n", name.c_str(), at(0.5), name.c_str(), at(0.99),
                name.c_str(), micros.size());
}

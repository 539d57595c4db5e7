// A setting and its completion: sends "VOLT v;*OPC?" ROUNDS times, the
// voltage changing each time, at a pseudo-random pause of up to a second, so
// that the settings fall at every phase of the poll cycle, and times each
// "1" from the write. Prints NAME_median_ms, NAME_p99_ms, NAME_stale (answers
// that came with an error on the queue) ("name value" lines).
//   scpi_opc PORT ROUNDS NAME
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "loopback_client.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Ask(int fd, const std::string& text, std::string& reply) {
    const std::string out = text + "\n";
    return ::write(fd, out.data(), out.size()) == static_cast<ssize_t>(out.size()) && ReadLine(fd, reply);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int port = std::atoi(argv[1]);
    const int rounds = std::atoi(argv[2]);
    const std::string name = argv[3];
    const int fd = ConnectLoopback(port);
    if (fd < 0) return 1;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause(0, 1000);
    std::vector<double> millis;
    int stale = 0;
    std::string reply;
    for (int i = 0; i < rounds; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        const std::string volts = std::to_string(2 + i % 2) + ".00";
        const auto sent = Clock::now();
        if (!Ask(fd, "VOLT " + volts + ";*OPC?", reply)) return 1;
        millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (!Ask(fd, "SYST:ERR?", reply)) return 1;
        if (reply.rfind("0,", 0) != 0) ++stale;
    }
    ::close(fd);
    std::sort(millis.begin(), millis.end());
    const auto at = [&](double q) {
        return millis[static_cast<std::size_t>(q * static_cast<double>(millis.size() - 1))];
    };
    std::printf("%s_median_ms %.1f\n%s_p99_ms %.1f\n%s_stale %d\n", name.c_str(), at(0.5), name.c_str(), at(0.99),
                name.c_str(), stale);
}

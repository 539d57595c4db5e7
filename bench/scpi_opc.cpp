// A setting and its completion: sends "VOLT v;*OPC?" ROUNDS times, the
// voltage changing each time, at a pseudo-random pause of up to a second, so
// that the settings fall at every phase of the poll cycle, and times each
// "1" from the write. Prints NAME_median_ms, NAME_p99_ms, NAME_stale (answers
// that came with an error on the queue) ("name value" lines).
//   scpi_opc PORT ROUNDS NAME
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// One reply line without its end; none when the connection ended.
bool ReadLine(int fd, std::string& line) {
    line.clear();
    char c;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') return true;
        line += c;
    }
    return false;
}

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
    const int fd = Connect(port);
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

// *IDN? round trips, taken in turn over the raw SCPI socket and over VXI-11
// (a device_write and a device_read through libtirpc's client, the server
// found through the portmapper), 100 of each a second for SECONDS. Prints
// NAME_socket_median_us, NAME_vxi11_median_us, their p99 and counts ("name
// value" lines).
//   vxi11_rtt SCPI_PORT SECONDS NAME
#include <rpc/rpc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "loopback_client.h"
#include "vxi11_rpc.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kEvery = std::chrono::milliseconds(10);
constexpr timeval kCallTimeout{5, 0};

// clnt_call takes the generic xdrproc_t, while each XDR routine has its own typed signature. Going
// through void (*)() keeps compilers from warning about mismatched function types.
template <class Function>
xdrproc_t Xdr(Function function) {
    return reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(function));
}

// Sorts the caller's vector in place. It must hold at least one sample, as size() - 1 would wrap
// on an empty one.
void Print(const std::string& name, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    // Picks an existing sample by truncated index, with no interpolation: of 1000 values, 0.5
    // gives index 499 and 0.99 gives 989.
    const auto at = [&](double q) {
        return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    std::printf("%s_median_us %.1f\n%s_p99_us %.1f\n%s_replies %zu\n", name.c_str(), at(0.5), name.c_str(), at(0.99),
                name.c_str(), micros.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int port = std::atoi(argv[1]);
    const auto seconds = std::chrono::seconds(std::atoi(argv[2]));
    const std::string name = argv[3];

    // Both connections and the link are set up before the loop, so no sample includes their cost.
    const int fd = ConnectLoopback(port);
    CLIENT* client = clnt_create("127.0.0.1", DEVICE_CORE, DEVICE_CORE_VERSION, "tcp");
    if (fd < 0 || client == nullptr) return 1;
    char device[] = "inst0";
    Create_LinkParms create{0, false, 0, device};
    Create_LinkResp link{};
    if (clnt_call(client, create_link, Xdr(xdr_Create_LinkParms), reinterpret_cast<char*>(&create),
                  Xdr(xdr_Create_LinkResp), reinterpret_cast<char*>(&link), kCallTimeout) != RPC_SUCCESS ||
        link.error != 0)
        return 1;

    char query[] = "*IDN?\n";
    // Six bytes go out: the terminating NUL is left off, as on the socket.
    Device_WriteParms write{link.lid, 5000, 0, 8, {sizeof query - 1, query}};
    Device_ReadParms read{link.lid, 4096, 5000, 0, 0, 0};
    std::vector<double> socket;
    std::vector<double> vxi11;
    std::string reply;
    const auto end = Clock::now() + seconds;
    // next advances by a fixed step, not from the current time. After a slow round the following
    // ones start without sleeping until the schedule is caught up, so one second still gives 100
    // rounds.
    for (auto next = Clock::now(); next < end; next += kEvery) {
        std::this_thread::sleep_until(next);
        auto sent = Clock::now();
        if (::write(fd, query, sizeof query - 1) != sizeof query - 1 || !ReadLine(fd, reply)) return 1;
        socket.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());

        // The write and the read count as one sample, since together they match one socket round
        // trip.
        sent = Clock::now();
        Device_WriteResp written{};
        // Zeroed each round: a null data pointer makes the XDR decoder allocate the buffer, which
        // xdr_free releases below, after the time is taken.
        Device_ReadResp answer{};
        if (clnt_call(client, device_write, Xdr(xdr_Device_WriteParms), reinterpret_cast<char*>(&write),
                      Xdr(xdr_Device_WriteResp), reinterpret_cast<char*>(&written), kCallTimeout) != RPC_SUCCESS ||
            clnt_call(client, device_read, Xdr(xdr_Device_ReadParms), reinterpret_cast<char*>(&read),
                      Xdr(xdr_Device_ReadResp), reinterpret_cast<char*>(&answer), kCallTimeout) != RPC_SUCCESS ||
            answer.error != 0)
            return 1;
        vxi11.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        xdr_free(Xdr(xdr_Device_ReadResp), reinterpret_cast<char*>(&answer));
    }
    clnt_destroy(client);
    ::close(fd);
    Print(name + "_socket", socket);
    Print(name + "_vxi11", vxi11);
}

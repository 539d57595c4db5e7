// What the web page and the LXI identification tell of a run: the identity,
// the address a client reached it at, the ports served, the network clients
// and the last readings. Plain C++, filled by whoever serves the page.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "readings/readings.h"

namespace web {

// The ports the servers took; none: not served.
struct Ports {
    std::optional<std::uint16_t> scpi;
    std::optional<std::uint16_t> vxi11;  // the portmapper's
    std::optional<std::uint16_t> web;
};

struct Client {
    std::string protocol;  // "SOCKET", "VXI-11"
    std::string address;
    std::chrono::system_clock::time_point since;
};

struct NetworkClients {
    std::vector<Client> clients;
    std::optional<std::string> lockHolder;  // "<protocol> <address>"; none: the lock is free
};

struct Facts {
    std::string version;
    std::string portName;  // "COM2"
    std::string device;    // "/dev/ttyUSB0"
    // As the client addressed the program (its Host header without the port),
    // else the address listened on; an IPv6 address without brackets.
    std::string host;
    Ports ports;
    // None when no network instrument runs (no --scpi, no --vxi11).
    std::optional<NetworkClients> network;
    std::chrono::milliseconds displayPeriod{1000};
    Readings readings;
};

}  // namespace web

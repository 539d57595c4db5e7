// The tools that listen on the network as the program sees them: plain C++,
// so that the program links no Qt Network and loads it, with their module,
// only for a run that asks for one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "http/routes.h"

#include "scpi/instrument.h"
#include "scpi/listen_address.h"

namespace network {

// Listens until it goes.
class Listener {
public:
    virtual ~Listener() = default;
    // The port it took, which port 0 leaves to the system.
    virtual std::uint16_t Port() const = 0;
};

// Serves HTTP routes until it goes.
class HttpListener : public Listener {
public:
    // data as one event to each client of the event route at path.
    virtual void Publish(std::string_view path, std::string_view data) = 0;
};

// Announces until it goes.
class Announcing {
public:
    virtual ~Announcing() = default;
};

// The ports the servers really took; none: not served.
// Where a VXI-11 client asks for the link's port.
inline constexpr std::uint16_t kPortmapperPort = 111;

struct OfferedPorts {
    std::optional<std::uint16_t> scpi;
    std::optional<std::uint16_t> vxi11;  // the portmapper's
    std::optional<std::uint16_t> web;
};

struct Announcement {
    OfferedPorts ports;
    std::string portName;  // the supply's, "COM2"
    std::string version;
};

struct Tools {
    // Serves routes at where, one line on err for each of the tools named
    // ("metrics on HOST:PORT"), with a warning when others can read them
    // there; null, having said why, when it cannot listen.
    std::unique_ptr<HttpListener> (*serveHttp)(const scpi::ListenAddress& where, const std::vector<std::string>& tools,
                                               http::Routes routes, std::ostream& err);
    // The SCPI gateway of the instrument at where, its line on standard error (and
    // a warning when the address reaches beyond this machine), closing clients
    // silent for idleLimit (none: its own); null, the reason told, when it
    // cannot listen.
    std::unique_ptr<Listener> (*serveScpi)(scpi::Instrument& instrument, const scpi::ListenAddress& where,
                                           std::optional<std::chrono::seconds> idleLimit);
    // The VXI-11 server of the instrument at where, registered with the
    // portmapper, its line on standard error (and a warning when the address
    // reaches beyond this machine); null, the reason told, when it cannot
    // listen or register.
    std::unique_ptr<Listener> (*serveVxi11)(scpi::Instrument& instrument, const scpi::ListenAddress& where);
    // Announces what over DNS-SD through the system's Avahi, from the event
    // loop, for as long as it lives: under another name when the name is
    // taken, again when the daemon comes back, and, without a daemon, one line
    // and the records once one starts.
    std::unique_ptr<Announcing> (*announce)(const Announcement& what);
};

// The module's entry, and the type the program calls it through.
using ToolsFunction = const Tools* (*)();
inline constexpr char kToolsName[] = "ZeltrikNetworkTools";

}  // namespace network

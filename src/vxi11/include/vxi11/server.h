// The VXI-11 server: the core channel, on which each link commands the supply
// session through an SCPI session of its own, and the abort channel, which
// ends a link's waiting call. Served from the event loop: a call that waits
// (a read for a reply still to come, a lock held elsewhere) holds up only its
// own connection.
#pragma once

#include <QHostAddress>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace scpi {
class Instrument;
}

namespace vxi11 {

class Server {
public:
    using Log = std::function<void(const std::string&)>;

    // Each link is one of the instrument's clients, and its lock the
    // instrument's one lock. log takes one line (no line end) about a refused
    // or dropped link.
    Server(scpi::Instrument& instrument, Log log);
    // Its entry in the portmapper goes with it.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens (port 0: a free one) and registers the core channel with the
    // portmapper: nullopt when it does, else why not.
    std::optional<std::string> Start(const std::string& address, quint16 port);
    QHostAddress Address() const;
    quint16 Port() const;

private:
    class Channels;
    std::unique_ptr<Channels> channels_;
};

}  // namespace vxi11

// The VXI-11 server: the core channel, on which each link commands the supply
// session through an SCPI session of its own, and the abort channel, which
// ends a link's waiting call. Served from the event loop: a call that waits
// (a read for a reply still to come, a lock held elsewhere) holds up only its
// own connection.
#pragma once

#include <QHostAddress>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace supply {
class SupplySession;
}

namespace vxi11 {

class Server {
public:
    // With the clients of other servers counted in (CountAlso).
    static constexpr std::size_t kMaxLinks = 8;
    using Log = std::function<void(const std::string&)>;

    // version is what *IDN? gives as its last field; log takes one line (no
    // line end) about a refused or dropped link.
    Server(supply::SupplySession& supply, std::string version, Log log);
    // Its entry in the portmapper goes with it.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens (port 0: a free one) and registers the core channel with the
    // portmapper: nullopt when it does, else why not.
    std::optional<std::string> Start(const std::string& address, quint16 port);
    QHostAddress Address() const;
    quint16 Port() const;

    std::size_t LinkCount() const;
    // Clients of another server that count against kMaxLinks.
    void CountAlso(std::function<std::size_t()> others);

private:
    class Channels;
    std::unique_ptr<Channels> channels_;
};

}  // namespace vxi11

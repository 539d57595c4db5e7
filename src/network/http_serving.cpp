/*
 * Turns a listen address into a running HTTP server. ServeHttp resolves the address, tries the
 * results in order until one binds, and reports the address and port really taken. The HttpServing
 * it returns owns the server and passes calls on to it; on failure the reason goes to err and the
 * caller gets null.
 */
#include <utility>
#include <variant>

#include "diagnostics/diagnose.h"
#include "http/http_server.h"
#include "network/qt_network_tools.h"

namespace network {

namespace {

class HttpServing : public HttpListener {
public:
    explicit HttpServing(http::Routes routes) : server(std::move(routes)) {}
    std::uint16_t Port() const override { return server.Port(); }
    void Publish(std::string_view path, std::string_view data) override { server.Publish(path, data); }
    http::Server server;
};

// "metrics", "metrics and web"
std::string Joined(const std::vector<std::string>& tools) {
    std::string joined;
    for (std::size_t i = 0; i < tools.size(); ++i) joined += (i == 0 ? "" : " and ") + tools[i];
    return joined;
}

}  // namespace

std::unique_ptr<HttpListener> ServeHttp(const scpi::ListenAddress& where, const std::vector<std::string>& tools,
                                        http::Routes routes, std::ostream& err) {
    const std::string cannot = "cannot serve " + Joined(tools) + " on ";
    const auto resolved = scpi::ResolveListenAddress(where.address);
    // The result holds either an error text or the hosts, so past this check the hosts can be
    // taken without another test.
    if (const auto* why = std::get_if<std::string>(&resolved)) {
        Diagnose(cannot + where.address + ":" + std::to_string(where.port) + ": " + *why, err);
        return nullptr;
    }
    auto listener = std::make_unique<HttpServing>(std::move(routes));
    // The server lives inside the listener on the heap, so this reference holds until the listener
    // goes.
    http::Server& server = listener->server;
    // A name may resolve to addresses of other machines too: the first one here serves.
    bool listening = false;
    // The assignment in the condition is meant: it keeps the outcome for the test below, and an
    // empty list leaves it false.
    for (const std::string& host : std::get<std::vector<std::string>>(resolved))
        if ((listening = server.Listen(where.port, QHostAddress(QString::fromStdString(host))))) break;
    if (!listening) {
        Diagnose(cannot + server.ErrorString().toStdString(), err);
        return nullptr;
    }
    // Where it did bind, and the port 0 took: what a client connects to.
    const std::string at = HostText(server.Address()) + ":" + std::to_string(server.Port());
    // One line for each tool, though all share one server; the warning after it comes once.
    for (const std::string& tool : tools) Diagnose(tool + " on " + at, err);
    if (ReachableFromElsewhere(server.Address()))
        Diagnose(at + " is not loopback: anyone who can reach it can read the supply's readings", err);
    return listener;
}

}  // namespace network

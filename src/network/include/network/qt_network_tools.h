// The network tools on Qt Network: what the module hands the program, and
// what tests use directly.
#pragma once

#include <QHostAddress>

#include "network/network_tools.h"

namespace network {

const Tools& QtNetworkTools();

// An address whose listeners others than this machine's users can reach.
bool ReachableFromElsewhere(const QHostAddress& address);
// As a client would write it: an IPv6 address in brackets.
std::string HostText(const QHostAddress& address);

std::unique_ptr<HttpListener> ServeHttp(const scpi::ListenAddress& where, const std::vector<std::string>& tools,
                                        http::Routes routes, std::ostream& err);
std::unique_ptr<Listener> ServeScpi(scpi::Instrument& instrument, const scpi::ListenAddress& where,
                                    std::optional<std::chrono::seconds> idleLimit);
std::unique_ptr<Listener> ServeVxi11(scpi::Instrument& instrument, const scpi::ListenAddress& where);
std::unique_ptr<Announcing> Announce(const Announcement& what);

}  // namespace network

/*
 * Holds the module's function table, built on the first call and kept until the program ends, and
 * two helpers that judge and write addresses.
 */
#include "network/qt_network_tools.h"

namespace network {

const Tools& QtNetworkTools() {
    static const Tools tools{ServeHttp, ServeScpi, ServeVxi11, Announce};
    return tools;
}

bool ReachableFromElsewhere(const QHostAddress& address) { return !address.isLoopback(); }

std::string HostText(const QHostAddress& address) {
    const std::string text = address.toString().toStdString();
    // The brackets keep the address apart from a port added later: "::1" gives "[::1]".
    return address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + text + "]" : text;
}

}  // namespace network

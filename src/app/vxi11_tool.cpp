/*
 * Starts a VXI-11 server for an instrument and reports the outcome as diagnostic lines; the caller
 * owns the server, and a null pointer means the start failed and its reason has been reported.
 */
#include "app/vxi11_tool.h"

#include <string>

#include "diagnostics/diagnose.h"

std::unique_ptr<vxi11::Server> StartVxi11Server(scpi::Instrument& instrument, const scpi::ListenAddress& where) {
    auto server = std::make_unique<vxi11::Server>(instrument, [](const std::string& line) { Diagnose(line); });
    if (const auto why = server->Start(where.address, where.port)) {
        Diagnose("VXI-11: " + *why);
        return nullptr;
    }
    const QHostAddress address = server->Address();
    // An IPv6 address goes in brackets, so ::1 prints as [::1] and its colons stay apart from the
    // one before the port.
    const std::string host = address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? "[" + address.toString().toStdString() + "]"
                                 : address.toString().toStdString();
    if (!address.isLoopback())
        Diagnose("VXI-11 on " + host + " is open to anyone who can reach that address: they can control the supply");
    Diagnose("VXI-11 on " + host + ":" + std::to_string(server->Port()) + " (TCPIP::" + host + "::INSTR)");
    return server;
}

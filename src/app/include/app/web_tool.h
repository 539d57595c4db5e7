// The readings on the web where --web names: its route table (the page, the
// LXI identification, the readings and their events), and each poll cycle's
// readings published to the event stream's readers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/metrics_tool.h"
#include "http/routes.h"
#include "network/network_tools.h"
#include "readings/readings.h"
#include "scpi/listen_address.h"
#include "web/page_facts.h"

class WebTool {
public:
    // facts: what the page and the identification tell, asked for each request.
    WebTool(scpi::ListenAddress where, std::function<web::Facts()> facts);

    // Whether it serves on the same address and port as metrics, one server
    // for both.
    bool Shares(const MetricsTool& metrics) const;
    // Listens with tools and says where on err, with a warning when others
    // can read it there; false, having said why, when it cannot listen. With
    // alongside, that tool's routes too; the tool must outlive this one.
    bool Start(const network::Tools& tools, std::ostream& err, MetricsTool* alongside = nullptr);
    // The port it took; none before Start.
    std::optional<std::uint16_t> Port() const;

    void Observe(const Readings& readings);

private:
    http::Routes Routes();
    // With the host the client addressed, else the one listened on.
    web::Facts FactsFor(const http::Request& request) const;

    scpi::ListenAddress where_;
    std::function<web::Facts()> facts_;
    std::string current_;  // the readings' JSON, as the last cycle left them
    std::unique_ptr<network::HttpListener> server_;
};

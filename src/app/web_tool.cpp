#include "app/web_tool.h"

#include <utility>

#include "readings/readings_json.h"

namespace {

constexpr char kJsonType[] = "application/json";
constexpr char kEventsPath[] = "/events";

}  // namespace

WebTool::WebTool(scpi::ListenAddress where) : where_(std::move(where)), current_(ReadingsJson(Readings{})) {}

// A route more is a row here.
http::Routes WebTool::Routes() {
    return {
        .text = {{"/api/readings", kJsonType, [this](const http::Request&) { return current_; }}},
        .events = {{kEventsPath, [this] { return current_; }}},
    };
}

bool WebTool::Shares(const MetricsTool& metrics) const {
    return where_.port != 0 && where_.port == metrics.Where().port && where_.address == metrics.Where().address;
}

bool WebTool::Start(const network::Tools& tools, std::ostream& err, MetricsTool* alongside) {
    http::Routes routes;
    std::vector<std::string> names;
    if (alongside) {
        routes = alongside->Routes();
        names.push_back("metrics");
    }
    routes.Add(Routes());
    names.push_back("web");
    server_ = tools.serveHttp(where_, names, std::move(routes), err);
    return server_ != nullptr;
}

std::optional<std::uint16_t> WebTool::Port() const {
    if (!server_) return std::nullopt;
    return server_->Port();
}

void WebTool::Observe(const Readings& readings) {
    current_ = ReadingsJson(readings);
    if (server_) server_->Publish(kEventsPath, current_);
}

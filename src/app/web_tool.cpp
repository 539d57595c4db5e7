/*
 * Serves the state of the run over HTTP as a page, an identification XML, a JSON text and a stream
 * of events. Observe turns new readings into JSON, keeps that in current_ for later requests and
 * publishes it to the event stream once a server runs. The page and the XML are built anew for
 * each request from what the facts callback returns. Start can put the metrics routes on the same
 * server.
 */
#include "app/web_tool.h"

#include <utility>

#include <QString>
#include <QSysInfo>

#include "readings/readings_json.h"
#include "web/addresses.h"
#include "web/identification_xml.h"
#include "web/page_html.h"

namespace {

constexpr char kJsonType[] = "application/json";
constexpr char kHtmlType[] = "text/html; charset=utf-8";
constexpr char kXmlType[] = "text/xml";
constexpr char kEventsPath[] = "/events";

// A client without a Host header is told the address listened on; one
// listened on everywhere names no host to reach, the machine's name does.
std::string ListenHost(const std::string& address) {
    if (address != "0.0.0.0" && address != "::") return address;
    const std::string name = QSysInfo::machineHostName().toStdString();
    return name.empty() ? address : name;
}

}  // namespace

// current_ starts as the JSON of default readings, so a request that comes before the first
// Observe still gets a JSON body.
WebTool::WebTool(scpi::ListenAddress where, std::function<web::Facts()> facts)
    : where_(std::move(where)), facts_(std::move(facts)), current_(ReadingsJson(Readings{})) {}

// A route more is a row here.
http::Routes WebTool::Routes() {
    // The handlers keep this, so they must not be called once the tool is gone.
    return {
        .text = {{"/", kHtmlType, [this](const http::Request& request) { return web::PageHtml(FactsFor(request)); }},
                 {web::kIdentificationPath, kXmlType,
                  [this](const http::Request& request) { return web::IdentificationXml(FactsFor(request)); }},
                 {"/api/readings", kJsonType, [this](const http::Request&) { return current_; }}},
        .events = {{kEventsPath, [this] { return current_; }}},
    };
}

web::Facts WebTool::FactsFor(const http::Request& request) const {
    web::Facts facts = facts_();
    facts.host = web::HostOfHeader(request.host).value_or(ListenHost(where_.address));
    return facts;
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

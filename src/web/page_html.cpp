/*
 * Renders the whole page as one string, each section helper appending to the same html in page
 * order. Values that come from the run pass through Escaped, while the literals, the style sheet
 * and the script go in raw. Besides the visible text, the elements carry data attributes with
 * keys, widths, decimals and lamp polarity, which give the script what it needs to redraw them.
 * Constant tables decide which readings and lamps appear and in what order.
 */
#include "web/page_html.h"

#include <algorithm>

#include "protocol/protocol.h"
#include "readings/reading_table.h"
#include "readings/readings_json.h"
#include "readings/status_lamps.h"
#include "resources/dialog_template.h"
#include "resources/panel_1001.h"
#include "version/identity.h"
#include "web/addresses.h"
#include "web/markup.h"
#include "web_page_assets.h"

namespace web {

namespace {

// What a reading the supply has not sent shows: never a number.
constexpr char kNoReading[] = "\u2014";

// The link's state as the page words it; the script switches between them.
struct LinkState {
    // Serves both as a CSS class and as the end of a data- attribute name, so it must stay one
    // word without spaces.
    const char* name;
    // Written unescaped into an attribute and an element, so it must hold no quote, ampersand or
    // angle bracket.
    const char* text;
};
// Display picks the first two rows by index, so online must stay at 0 and offline at 1. The other
// two reach the page only as attributes.
constexpr LinkState kLinkStates[] = {
    {"online", "online"},
    {"offline", "offline: the supply does not answer"},
    {"stale", "stale: no reading for three display periods"},
    {"lost", "offline: the page lost its connection to the program"},
};

struct ReadingGroup {
    const char* heading;  // null: none
    // The CSS class of the group and of each reading in it.
    const char* look;
    ReadingId first;
    // One past the last reading. Each group starts where the one before it ends, so the groups
    // depend on the order of ReadingId, and a reading inserted there joins the group whose range
    // it falls in.
    ReadingId end;
};
constexpr ReadingGroup kGroups[] = {
    {nullptr, "outputs", kVoltage, kVoltageLimit},
    {"limits", "limits", kVoltageLimit, kMarginPlus},
    {"margins", "margins", kMarginPlus, kReadingCount},
};

// A lamp's word, as the panel prints it.
std::string_view PanelWord(int id) {
    for (const ControlTemplate& control : kPanelTemplate.controls)
        if (control.id == id) return control.text;
    // An id that is not on the panel gives an empty word, and the lamp is still drawn.
    return {};
}

// Finds a lamp's key by comparing member pointers, so the flag itself ties kStatusLamps to
// kLampKeys and their rows need not be in the same order. A flag without a key gives an empty
// data-lamp.
const char* KeyOfLamp(bool decode::Status::*flag) {
    for (const LampKey& lamp : kLampKeys)
        if (lamp.flag == flag) return lamp.key;
    return "";
}

std::string NameOf(ReadingId id) {
    std::string name = kReadingKeys[id];
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

std::string ReadingText(const Reading& reading) {
    // Both are required: a value that did not come from the supply shows the dash too.
    if (!reading.fromSupply || !reading.value) return kNoReading;
    // Leading spaces are padding and are dropped; a text of nothing but spaces would leave an
    // empty readout, so it shows the dash.
    const std::size_t start = reading.text.find_first_not_of(' ');
    return start == std::string::npos ? kNoReading : reading.text.substr(start);
}

// As the panel draws the reading: the offline display's zeros show where its point goes.
std::size_t Decimals(const ReadingSpec& spec) {
    if (!spec.offlineText) return 0;
    const std::string_view zeros = spec.offlineText;
    const std::size_t point = zeros.find('.');
    // For 00.00 the size is 5 and the point is at 2, which leaves 2 decimals. No point means none.
    return point == std::string_view::npos ? 0 : zeros.size() - point - 1;
}

std::string UtcSeconds(std::chrono::system_clock::time_point time) {
    std::string text = UtcText(time);
    // To the second, as a person reads it.
    const std::size_t fraction = text.find('.');
    // Cuts the fraction and everything after it, so 03:04:05.678Z becomes 03:04:05. The table
    // heading names UTC instead.
    if (fraction != std::string::npos) text.resize(fraction);
    std::replace(text.begin(), text.end(), 'T', ' ');
    return text;
}

void Identity(std::string& html, const Facts& facts) {
    html += "<header>\n<h1>" + Escaped(kProduct) + "</h1>\n<dl class=\"identity\">\n";
    const std::pair<const char*, std::string> rows[] = {
        {"Manufacturer", kManufacturer}, {"Model", kModel},        {"Version", "ZELTRIK " + facts.version},
        {"Port", facts.portName},        {"Device", facts.device},
    };
    for (const auto& [name, text] : rows) html += std::string("<dt>") + name + "</dt><dd>" + Escaped(text) + "</dd>\n";
    html += "</dl>\n</header>\n";
}

void Readout(std::string& html, const Facts& facts, ReadingId id, const char* look) {
    const ReadingSpec& spec = kReadings[id];
    const Reading& reading = facts.readings.values[id];
    // Decides the none class. It is the same test as in ReadingText, and the two must agree, or a
    // dash would be styled as a number.
    const bool known = reading.fromSupply && reading.value;
    html += std::string("<div class=\"reading ") + look + (known ? "" : " none") + "\" data-reading=\"" +
            kReadingKeys[id] + "\" data-width=\"" + std::to_string(protocol::kFields[spec.field].width) +
            "\" data-decimals=\"" + std::to_string(Decimals(spec)) + "\"><span class=\"name\">" + Escaped(NameOf(id)) +
            "</span><span class=\"digits\">" + Escaped(ReadingText(reading)) + "</span><span class=\"unit\">" +
            Escaped(spec.unit) + "</span></div>\n";
}

// The attributes go in unescaped, so callers pass finished markup; only the word is escaped.
void Lamp(std::string& html, std::string_view word, const std::string& attributes, bool lit, bool known) {
    html += "<span class=\"lamp" + std::string(lit ? " lit" : "") + (known ? "" : " unknown") + "\" " + attributes +
            ">" + Escaped(word) + "</span>\n";
}

void Display(std::string& html, const Facts& facts) {
    html += "<section class=\"display\" aria-label=\"readings\">\n";
    for (const ReadingGroup& group : kGroups) {
        html += std::string("<div class=\"group ") + group.look + "\">\n";
        if (group.heading) html += std::string("<h2>") + group.heading + "</h2>\n";
        // Counts in size_t because an enum has no increment of its own; the cast is sound as long
        // as the group's bounds are ReadingId values.
        for (std::size_t r = group.first; r < group.end; ++r)
            Readout(html, facts, static_cast<ReadingId>(r), group.look);
        html += "</div>\n";
    }
    html += "<div class=\"lamps\">\n";
    const std::optional<decode::Status>& status = facts.readings.status;
    for (const StatusLamp& lamp : kStatusLamps) {
        const std::string attributes = std::string("data-lamp=\"") + KeyOfLamp(lamp.flag) + "\" data-lit-when=\"" +
                                       (lamp.litWhenSet ? "true" : "false") + "\"";
        // Lit means the flag equals litWhenSet, so a lamp with litWhenSet false lights on a
        // cleared flag. Without a status the lamp is unlit and marked unknown; the check must come
        // first, as it guards the dereference.
        Lamp(html, PanelWord(lamp.lamp), attributes, status && (*status).*lamp.flag == lamp.litWhenSet,
             status.has_value());
    }
    // The online state is a plain bool rather than part of the status, so this lamp is always
    // known.
    Lamp(html, PanelWord(kIdLampOnline), "id=\"online-lamp\"", facts.readings.online, true);
    html += "</div>\n";
    const LinkState& state = kLinkStates[facts.readings.online ? 0 : 1];
    html += std::string("<p id=\"link\" class=\"link ") + state.name + "\"";
    // Every state's wording goes into the element, so the texts are kept in this table alone.
    for (const LinkState& each : kLinkStates) html += std::string(" data-") + each.name + "=\"" + each.text + "\"";
    html += std::string(">") + state.text + "</p>\n</section>\n";
}

void Access(std::string& html, const Facts& facts) {
    html += "<section class=\"access\">\n<h2>VISA resources</h2>\n<table>\n";
    for (const Address& address : Addresses(facts.host, facts.ports))
        html += std::string("<tr><th>") + Escaped(address.protocol) + "</th><td><code>" + Escaped(address.text) +
                "</code></td></tr>\n";
    html += "</table>\n</section>\n";
}

void Clients(std::string& html, const NetworkClients& network) {
    html += "<section class=\"clients\">\n<h2>Clients</h2>\n";
    if (network.clients.empty()) {
        html += "<p>No network client is connected.</p>\n";
    } else {
        html += "<table>\n<tr><th>Protocol</th><th>Address</th><th>Since (UTC)</th></tr>\n";
        for (const Client& client : network.clients)
            html += "<tr><td>" + Escaped(client.protocol) + "</td><td>" + Escaped(client.address) + "</td><td>" +
                    UtcSeconds(client.since) + "</td></tr>\n";
        html += "</table>\n";
    }
    // Shown even when no client is listed, since the lock holder is kept apart from the list.
    html += "<p class=\"lock\">Lock: " + (network.lockHolder ? Escaped(*network.lockHolder) : "free") + "</p>\n";
    html += "</section>\n";
}

}  // namespace

std::string PageHtml(const Facts& facts) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
        Escaped(InstanceName(facts.host, facts.portName)) + "</title>\n<style>\n" + kPageCss +
        "</style>\n</head>\n<body data-period=\"" + std::to_string(facts.displayPeriod.count()) +
        "\">\n<main class=\"panel\">\n";
    Identity(html, facts);
    Display(html, facts);
    Access(html, facts);
    // None means no network instrument runs, and the section is left out; an empty client list
    // still gets its section and says so.
    if (facts.network) Clients(html, *facts.network);
    html += "</main>\n<script>\n";
    // Must stay unescaped to run as script, and comes after main so that the elements exist by the
    // time it starts.
    html += kPageScript;
    html += "</script>\n</body>\n</html>\n";
    return html;
}

}  // namespace web

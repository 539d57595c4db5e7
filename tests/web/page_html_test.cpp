// The page as a browser without script parses it: the identity, the
// addresses, the clients and the readings are in the HTML; its script and
// style come with it.
#include "web/page_html.h"

#include <gtest/gtest.h>

#include "sample_facts.h"
#include "xmllint.h"

namespace {

// Gives the text of the first node that matches, a count as digits, or an empty string where
// nothing matches.
std::string Html(const std::string& html, const std::string& expression) {
    return XPathText(html, expression, Syntax::kHtml);
}

// Finds the dt whose whole text is the term and takes the nearest dd after it. A term the page
// lacks gives an empty string, which fails the comparison.
std::string Identity(const std::string& html, const char* term) {
    return Html(html, std::string("//dl[@class=\"identity\"]/dt[.=\"") + term + "\"]/following-sibling::dd[1]");
}

TEST(PageHtml, ShowsTheIdentityInTheHtmlItself) {
    const std::string html = web::PageHtml(SampleFacts());
    EXPECT_EQ(Html(html, "//title"), "TALVEN Remote Control Tester on bench-3 (COM2)");
    EXPECT_EQ(Html(html, "//h1"), "TALVEN Remote Control Tester");
    const std::pair<const char*, const char*> rows[] = {{"Manufacturer", "TALVEN"},
                                                        {"Model", "Remote Control Tester"},
                                                        {"Version", "ZELTRIK 1.0"},
                                                        {"Port", "COM2"},
                                                        {"Device", "/dev/ttyUSB0"}};
    for (const auto& [term, text] : rows) EXPECT_EQ(Identity(html, term), text) << term;
}

TEST(PageHtml, BringsItsStyleAndScriptAndFollowsTheEvents) {
    const std::string html = web::PageHtml(SampleFacts());
    EXPECT_EQ(Html(html, "count(//script)"), "1");
    // No element has src or href, so the style and the script have to be inline and the page needs
    // no second file.
    EXPECT_EQ(Html(html, "count(//*[@src or @href])"), "0");
    EXPECT_NE(Html(html, "//style").find(".digits"), std::string::npos);
    EXPECT_NE(Html(html, "//script").find("new EventSource(\"/events\")"), std::string::npos);
    // The period is written in milliseconds: 1000 for the sample, which leaves the default in
    // place, and 2000 for the 2 s set below.
    EXPECT_EQ(Html(html, "//body/@data-period"), "1000");
    web::Facts slow = SampleFacts();
    slow.displayPeriod = std::chrono::seconds(2);
    EXPECT_EQ(Html(web::PageHtml(slow), "//body/@data-period"), "2000");
}

struct AccessCase {
    const char* name;
    web::Ports ports;
    std::vector<std::pair<std::string, std::string>> rows;
};
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class PageAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(PageAccess, ListsTheAddressOfEachProtocolServed) {
    web::Facts facts = SampleFacts();
    facts.ports = GetParam().ports;
    const std::string html = web::PageHtml(facts);
    const std::string table = "//section[@class=\"access\"]//tr";
    // Stop on a wrong count: a missing row would only read as empty strings, and a surplus one
    // would go unseen in the loop.
    ASSERT_EQ(Html(html, "count(" + table + ")"), std::to_string(GetParam().rows.size()));
    for (std::size_t n = 0; n < GetParam().rows.size(); ++n) {
        // This table has no header row, so entry n of the case is tr[n + 1].
        const std::string row = table + "[" + std::to_string(n + 1) + "]";
        EXPECT_EQ(Html(html, row + "/th"), GetParam().rows[n].first);
        EXPECT_EQ(Html(html, row + "/td"), GetParam().rows[n].second);
    }
}

const AccessCase kAccessCases[] = {
    {"web_only", {{}, {}, 8080}, {{"Web page", "http://bench-3:8080/"}}},
    {"scpi", {5025, {}, 8080}, {{"SCPI socket", "TCPIP::bench-3::5025::SOCKET"}, {"Web page", "http://bench-3:8080/"}}},
    {"vxi11", {{}, 111, 8080}, {{"VXI-11", "TCPIP::bench-3::INSTR"}, {"Web page", "http://bench-3:8080/"}}},
    {"all",
     {5025, 111, 8080},
     {{"SCPI socket", "TCPIP::bench-3::5025::SOCKET"},
      {"VXI-11", "TCPIP::bench-3::INSTR"},
      {"Web page", "http://bench-3:8080/"}}},
};
INSTANTIATE_TEST_SUITE_P(Protocols, PageAccess, ::testing::ValuesIn(kAccessCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageHtml, ListsTheClientsAndTheLockHolder) {
    const std::string html = web::PageHtml(SampleFacts());
    const std::string rows = "//section[@class=\"clients\"]//tr";
    // One header row and two clients; because of the header the loop below starts at tr[2].
    ASSERT_EQ(Html(html, "count(" + rows + ")"), "3");
    // The times are the sample's, written in UTC; a page that used local time would pass only
    // where the zone has no offset.
    const std::array<std::array<const char*, 3>, 2> clients = {
        {{"SOCKET", "192.0.2.7:40112", "2026-12-25 19:30:00"}, {"VXI-11", "192.0.2.9", "2026-12-25 19:30:00"}}};
    for (std::size_t n = 0; n < clients.size(); ++n)
        for (std::size_t column = 0; column < 3; ++column)
            EXPECT_EQ(Html(html, rows + "[" + std::to_string(n + 2) + "]/td[" + std::to_string(column + 1) + "]"),
                      clients[n][column]);
    EXPECT_EQ(Html(html, "//p[@class=\"lock\"]"), "Lock: SOCKET 192.0.2.7:40112");
}

TEST(PageHtml, SaysSoWhenNoClientIsInAndTheLockIsFree) {
    web::Facts facts = SampleFacts();
    // A network that is present but empty keeps the section and says so in words. With no network
    // at all, as in the next test, the section itself is gone.
    facts.network = web::NetworkClients{};
    const std::string html = web::PageHtml(facts);
    // Not even the header row is left when there is no client to list.
    EXPECT_EQ(Html(html, "count(//section[@class=\"clients\"]//tr)"), "0");
    EXPECT_EQ(Html(html, "//section[@class=\"clients\"]/p[1]"), "No network client is connected.");
    EXPECT_EQ(Html(html, "//p[@class=\"lock\"]"), "Lock: free");
}

TEST(PageHtml, HasNoClientsWithoutANetworkInstrument) {
    web::Facts facts = SampleFacts();
    facts.network.reset();
    EXPECT_EQ(Html(web::PageHtml(facts), "count(//section[@class=\"clients\"])"), "0");
}

// The class must be exactly "digits"; a span with a second class would not match and would give an
// empty string.
std::string Digits(const std::string& html, const char* key) {
    return Html(html, std::string("//*[@data-reading=\"") + key + "\"]/span[@class=\"digits\"]");
}
std::string Unit(const std::string& html, const char* key) {
    return Html(html, std::string("//*[@data-reading=\"") + key + "\"]/span[@class=\"unit\"]");
}

TEST(PageHtml, ShowsTheReadingsAsTheSupplySentThem) {
    const std::string html = web::PageHtml(SampleFacts());
    struct Row {
        const char* key;
        const char* digits;
        const char* unit;
        const char* width;  // and decimals: how the script draws what the events bring
        const char* decimals;
    };
    // The digits are the supply's own text, so leading zeros stay: 005.8, not 5.8. The width
    // counts the point as well: 12.00 is 5 wide with 2 decimals, 060 is 3 wide with none.
    const Row rows[] = {
        {"voltage", "12.00", "V", "5", "2"},      {"current", "0.480", "A", "5", "3"},
        {"power", "005.8", "W", "5", "1"},        {"voltage_limit", "15", "V", "2", "0"},
        {"current_limit", "1.00", "A", "4", "2"}, {"power_limit", "060", "W", "3", "0"},
        {"margin_plus", "005", "%", "3", "0"},    {"margin_minus", "010", "%", "3", "0"},
    };
    for (const Row& row : rows) {
        const std::string reading = std::string("//*[@data-reading=\"") + row.key + "\"]";
        EXPECT_EQ(Digits(html, row.key), row.digits) << row.key;
        EXPECT_EQ(Unit(html, row.key), row.unit) << row.key;
        EXPECT_EQ(Html(html, reading + "/@data-width"), row.width) << row.key;
        EXPECT_EQ(Html(html, reading + "/@data-decimals"), row.decimals) << row.key;
    }
    EXPECT_EQ(Html(html, "//*[@data-reading=\"voltage_limit\"]/span[@class=\"name\"]"), "voltage limit");
}

// A field the supply pads with spaces shows its digits alone; one of spaces
// only is no reading.
TEST(PageHtml, ShowsAPaddedReadingWithoutItsSpaces) {
    web::Facts facts = SampleFacts();
    facts.readings.values[kVoltageLimit] = Supplied(" 5", 5.0);
    // A number, 0.0, is there, so only the blank text tells that this is no reading.
    facts.readings.values[kPowerLimit] = Supplied("   ", 0.0);
    const std::string html = web::PageHtml(facts);
    EXPECT_EQ(Digits(html, "voltage_limit"), "5");
    EXPECT_EQ(Digits(html, "power_limit"), "\u2014");
}

// The offline display's zeros are no readings: the page shows none.
TEST(PageHtml, ShowsNoReadingWhereTheSupplySentNone) {
    web::Facts facts = SampleFacts();
    facts.readings.online = false;
    facts.readings.status.reset();
    // The texts and numbers stay in place, so the page has to go by the flag and not by whether
    // there is something to print.
    for (Reading& reading : facts.readings.values) reading.fromSupply = false;
    // Set after the loop, which would have cleared its flag: a text that did come from the supply
    // but has no number must count as no reading too.
    facts.readings.values[kCurrent] = Reading{"--.-", std::nullopt, true};
    const std::string html = web::PageHtml(facts);
    for (const char* key : {"voltage", "current", "power", "voltage_limit", "current_limit", "power_limit",
                            "margin_plus", "margin_minus"}) {
        EXPECT_EQ(Digits(html, key), "\u2014") << key;
        // The query gives back the key itself if the class list contains "none", and an empty
        // string if not. The space in front asks for it as a further class after another.
        EXPECT_EQ(
            Html(html, std::string("//*[@data-reading=\"") + key + "\"][contains(@class,\" none\")]/@data-reading"),
            key);
    }
    EXPECT_EQ(Html(html, "//p[@id=\"link\"]/@class"), "link offline");
    EXPECT_EQ(Html(html, "//p[@id=\"link\"]"), "offline: the supply does not answer");
    // With no status the six lamps are marked unknown, which the page keeps apart from dark.
    EXPECT_EQ(Html(html, "count(//*[@data-lamp][contains(@class,\"unknown\")])"), "6");
    // This takes in the online lamp as well, since it carries the lamp class too.
    EXPECT_EQ(Html(html, "count(//*[contains(@class,\"lamp\")][contains(@class,\"lit\")])"), "0");
}

TEST(PageHtml, LightsTheLampsWithThePanelsWords) {
    web::Facts facts = SampleFacts();
    // The remote flag is not named here, and its lamp is expected dark.
    facts.readings.status = decode::Status{.output = false, .overtemp = true, .fine = true, .locked = true};
    const std::string html = web::PageHtml(facts);
    struct Row {
        const char* word;
        const char* key;
        bool lit;
    };
    // Two lamps share the key "output", and "off" is the lit one while the output is off, so the
    // lookup needs the word as well as the key.
    const Row rows[] = {{"off", "output", true}, {"on", "output", false},     {"overtemp", "overtemp", true},
                        {"fine", "fine", true},  {"remote", "remote", false}, {"locked", "locked", true}};
    for (const Row& row : rows) {
        const std::string lamp = std::string("//*[@data-lamp=\"") + row.key + "\"][.=\"" + row.word + "\"]";
        // The class is compared whole, so a lamp marked unknown would fail whether it should be
        // lit or dark.
        EXPECT_EQ(Html(html, lamp + "/@class"), row.lit ? "lamp lit" : "lamp") << row.word;
    }
    EXPECT_EQ(Html(html, "//*[@id=\"online-lamp\"]"), "ONLINE");
    EXPECT_EQ(Html(html, "//*[@id=\"online-lamp\"]/@class"), "lamp lit");
    EXPECT_EQ(Html(html, "//p[@id=\"link\"]"), "online");
}

TEST(PageHtml, ReadsBackEveryTextAsGiven) {
    web::Facts facts = SampleFacts();
    facts.device = "/dev/<&\"'>x";
    facts.portName = "COM<2>";
    facts.host = "a&b\"<c>";
    facts.version = "1.0<script>";
    facts.network = web::NetworkClients{{{"SOCKET", "<script>alert(1)</script>", {}}}, std::string("SOCKET <b>&")};
    const std::string html = web::PageHtml(facts);
    // An HTML parser does not refuse stray markup but builds elements from it, so the counts are
    // the real test: the one script is the page's own, and a b element would come from the lock
    // holder's text.
    EXPECT_EQ(Html(html, "count(//script)"), "1");
    EXPECT_EQ(Html(html, "count(//b)"), "0");
    EXPECT_EQ(Identity(html, "Device"), "/dev/<&\"'>x");
    EXPECT_EQ(Identity(html, "Port"), "COM<2>");
    EXPECT_EQ(Identity(html, "Version"), "ZELTRIK 1.0<script>");
    EXPECT_EQ(Html(html, "//title"), "TALVEN Remote Control Tester on a&b\"<c> (COM<2>)");
    EXPECT_EQ(Html(html, "//section[@class=\"access\"]//tr[1]/td"), "TCPIP::a&b\"<c>::5025::SOCKET");
    // Row 1 is the header, so row 2 is the one client.
    EXPECT_EQ(Html(html, "//section[@class=\"clients\"]//tr[2]/td[2]"), "<script>alert(1)</script>");
    EXPECT_EQ(Html(html, "//p[@class=\"lock\"]"), "Lock: SOCKET <b>&");
}

}  // namespace

// The LXI identification as LXI tools read it: the schema's elements in its
// order, well-formed, every text read back as the program meant it.
#include "web/identification_xml.h"

#include <gtest/gtest.h>

#include "sample_facts.h"
#include "xmllint.h"

namespace {

constexpr char kNamespace[] = "http://www.lxistandard.org/InstrumentIdentification/1.0";

// XPath 1.0 matches an unprefixed name only outside namespaces, hence local-name(). Positions
// count from 1, so Child(1) is Manufacturer.
std::string Child(int n) { return "/*[local-name()=\"LXIDevice\"]/*[" + std::to_string(n) + "]"; }

struct ElementRow {
    const char* name;
    const char* text;
};
// The Device type's sequence (an Interface by its address string), the optional elements the program has
// something for among them, one Interface for each protocol served.
const ElementRow kElements[] = {
    {"Manufacturer", "TALVEN"},
    {"Model", "Remote Control Tester"},
    {"SerialNumber", "COM2 /dev/ttyUSB0"},
    {"FirmwareRevision", "1.0"},
    {"ManufacturerDescription",
     "TALVEN Remote Control Tester: a bench power supply on RS-232, served on the network by ZELTRIK"},
    {"UserDescription", "TALVEN Remote Control Tester on bench-3 (COM2)"},
    {"IdentificationURL", "http://bench-3:8080/lxi/identification"},
    {"Interface", "TCPIP::bench-3::5025::SOCKET"},
    {"Interface", "TCPIP::bench-3::INSTR"},
    {"Interface", "http://bench-3:8080/"},
    {"Domain", "0"},
    {"LXIVersion", "1.4"},
};

TEST(IdentificationXml, NamesEachElementInTheSchemasOrder) {
    const std::string xml = web::IdentificationXml(SampleFacts());
    EXPECT_EQ(XPathText(xml, "namespace-uri(/*)", Syntax::kXml), kNamespace);
    EXPECT_EQ(XPathText(xml, "local-name(/*)", Syntax::kXml), "LXIDevice");
    // The loop below looks only at the rows it knows; this count catches an element too many.
    EXPECT_EQ(XPathText(xml, "count(/*/*)", Syntax::kXml), std::to_string(std::size(kElements)));
    for (int n = 1; n <= static_cast<int>(std::size(kElements)); ++n) {
        const ElementRow& row = kElements[n - 1];
        EXPECT_EQ(XPathText(xml, "local-name(" + Child(n) + ")", Syntax::kXml), row.name) << "element " << n;
        EXPECT_EQ(XPathText(xml, "namespace-uri(" + Child(n) + ")", Syntax::kXml), kNamespace) << row.name;
        // An element's text includes that of its children, and normalize-space takes off the
        // indentation around it, so an Interface compares by its address string alone.
        EXPECT_EQ(XPathText(xml, "normalize-space(" + Child(n) + ")", Syntax::kXml), row.text) << row.name;
    }
}

TEST(IdentificationXml, NamesEachInterfaceAsLxiWithItsProtocol) {
    const std::string xml = web::IdentificationXml(SampleFacts());
    const char* protocols[] = {"SCPI socket", "VXI-11", "Web page"};
    for (int n = 0; n < 3; ++n) {
        // The Interface elements share one parent, so the second predicate numbers them across the
        // whole document: n = 1 asks for [2], the VXI-11 one.
        const std::string interface = "//*[local-name()=\"Interface\"][" + std::to_string(n + 1) + "]";
        EXPECT_EQ(XPathText(xml, interface + "/@InterfaceType", Syntax::kXml), "LXI");
        EXPECT_EQ(XPathText(xml, interface + "/@InterfaceName", Syntax::kXml), protocols[n]);
        EXPECT_EQ(XPathText(xml, "count(" + interface + "/*[local-name()=\"InstrumentAddressString\"])", Syntax::kXml),
                  "1");
    }
}

TEST(IdentificationXml, HasAnInterfaceOnlyForWhatIsServed) {
    web::Facts facts = SampleFacts();
    // Only the web page is served, and on the default HTTP port, which both addresses below then
    // leave out.
    facts.ports = {{}, {}, 80};
    const std::string xml = web::IdentificationXml(facts);
    EXPECT_EQ(XPathText(xml, "count(//*[local-name()=\"Interface\"])", Syntax::kXml), "1");
    EXPECT_EQ(XPathText(xml, "//*[local-name()=\"InstrumentAddressString\"]", Syntax::kXml), "http://bench-3/");
    EXPECT_EQ(XPathText(xml, "//*[local-name()=\"IdentificationURL\"]", Syntax::kXml),
              "http://bench-3/lxi/identification");
}

// Texts from outside: a device path and a port name anyone can set, a Host
// header the client chose, a version of a build.
TEST(IdentificationXml, ReadsBackEveryTextAsGiven) {
    web::Facts facts = SampleFacts();
    facts.device = "/dev/<&\"'>x";
    facts.portName = "COM<2>";
    facts.host = "a&b\"<c>";
    facts.version = "1.0<rc&1>";
    const std::string xml = web::IdentificationXml(facts);

    // This comes first because the XPath checks discard the parser's errors: a raw < in a text
    // would show there only as a wrong or empty value.
    const Lint lint = CheckWellFormed(xml);
    EXPECT_EQ(lint.status, 0) << lint.output << xml;
    // xmllint's messages are part of the output, so a warning that leaves the status at 0 still
    // fails the test.
    EXPECT_EQ(lint.output, "");
    // The quotes in these texts cannot upset the shell command: the document reaches xmllint in a
    // file, and only the expression stands on the command line.
    EXPECT_EQ(XPathText(xml, "//*[local-name()=\"SerialNumber\"]", Syntax::kXml), "COM<2> /dev/<&\"'>x");
    EXPECT_EQ(XPathText(xml, "//*[local-name()=\"FirmwareRevision\"]", Syntax::kXml), "1.0<rc&1>");
    EXPECT_EQ(XPathText(xml, "//*[local-name()=\"UserDescription\"]", Syntax::kXml),
              "TALVEN Remote Control Tester on a&b\"<c> (COM<2>)");
    // Each address string is the first within its own Interface, so [1] matches all three;
    // string() then takes the first in the document, the SCPI socket.
    EXPECT_EQ(XPathText(xml, "//*[local-name()=\"InstrumentAddressString\"][1]", Syntax::kXml),
              "TCPIP::a&b\"<c>::5025::SOCKET");
}

TEST(IdentificationXml, IsWellFormed) {
    const Lint lint = CheckWellFormed(web::IdentificationXml(SampleFacts()));
    EXPECT_EQ(lint.status, 0) << lint.output;
    EXPECT_EQ(lint.output, "");
}

}  // namespace

/*
 * Builds the identification document as one string, from top to bottom, out of the run's facts and
 * the program's constants. Element writes the simple elements and escapes their text, while the
 * tags that carry attributes are written by hand. The interfaces come from Addresses, so they
 * match the list on the web page.
 */
#include "web/identification_xml.h"

#include "version/identity.h"
#include "web/addresses.h"
#include "web/markup.h"

namespace web {

namespace {

constexpr char kNamespace[] = "http://www.lxistandard.org/InstrumentIdentification/1.0";
// The LXI version whose identification document LXI tools expect: they read the elements below by these names.
constexpr char kLxiVersion[] = "1.4";
// The LXI event domain, which the program sends nothing in: the default.
constexpr char kDomain[] = "0";

// Only the text is escaped: indent and name go in as they are, so they must be literals that are
// valid XML.
void Element(std::string& xml, const char* indent, const char* name, std::string_view text) {
    xml += std::string(indent) + "<" + name + ">" + Escaped(text) + "</" + name + ">\n";
}

}  // namespace

std::string IdentificationXml(const Facts& facts) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += std::string("<LXIDevice xmlns=\"") + kNamespace + "\">\n";
    Element(xml, "  ", "Manufacturer", kManufacturer);
    Element(xml, "  ", "Model", kModel);
    Element(xml, "  ", "SerialNumber", facts.portName + " " + facts.device);
    Element(xml, "  ", "FirmwareRevision", facts.version);
    Element(xml, "  ", "ManufacturerDescription",
            std::string(kProduct) + ": a bench power supply on RS-232, served on the network by ZELTRIK");
    Element(xml, "  ", "UserDescription", InstanceName(facts.host, facts.portName));
    Element(xml, "  ", "IdentificationURL", WebUrl(facts.host, facts.ports.web, kIdentificationPath));
    // A port that is none yields no Interface element.
    for (const Address& address : Addresses(facts.host, facts.ports)) {
        // The attribute value bypasses Element, so it is escaped here.
        xml += "  <Interface InterfaceType=\"LXI\" InterfaceName=\"" + Escaped(address.protocol) + "\">\n";
        Element(xml, "    ", "InstrumentAddressString", address.text);
        xml += "  </Interface>\n";
    }
    Element(xml, "  ", "Domain", kDomain);
    Element(xml, "  ", "LXIVersion", kLxiVersion);
    xml += "</LXIDevice>\n";
    return xml;
}

}  // namespace web

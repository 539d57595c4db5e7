// GET /lxi/identification: the LXI identification document, in the
// namespace http://www.lxistandard.org/InstrumentIdentification/1.0.
#pragma once

#include <string>

#include "web/page_facts.h"

namespace web {

// Where LXI tools ask for it.
inline constexpr char kIdentificationPath[] = "/lxi/identification";

// The serial number is the port's name and its device, the only identity of
// the supply the program knows; the firmware revision is the program's version.
std::string IdentificationXml(const Facts& facts);

}  // namespace web

// GET /: the page a person on the network opens to look at the supply. The
// identity, the addresses and the clients are in the HTML itself; its script
// follows /events to keep the readings, lamps and link state live.
#pragma once

#include <string>

#include "web/page_facts.h"

namespace web {

std::string PageHtml(const Facts& facts);

}  // namespace web

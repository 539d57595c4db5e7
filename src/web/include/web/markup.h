// Text put into HTML or XML, as either reads it back.
#pragma once

#include <string>
#include <string_view>

namespace web {

// & < > " and ' as character references, so that the text stays text inside
// an element or a quoted attribute.
std::string Escaped(std::string_view text);

}  // namespace web

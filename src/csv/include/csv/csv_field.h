// One cell of RFC 4180 text, as the recording and the sequence report write it.
// Plain C++.
#pragma once

#include <string>
#include <string_view>

namespace csv {

// Quoted when it holds a comma, a quote or a line break, with its quotes doubled.
void AppendField(std::string& out, std::string_view text);

}  // namespace csv

/*
 * Appends one cell without a separator; a,b comes out in quotes, and empty text adds nothing.
 */
#include "csv/csv_field.h"

namespace csv {

void AppendField(std::string& out, std::string_view text) {
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted) out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    if (quoted) out += '"';
}

}  // namespace csv

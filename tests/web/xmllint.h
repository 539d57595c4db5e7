// libxml2's xmllint on a document the test made: whether it parses, and what
// an XPath expression finds in it.
#pragma once

#include <string>

struct Lint {
    int status;
    std::string output;
};

enum class Syntax { kXml, kHtml };

// xmllint --noout: status 0 and no output for a well-formed document.
Lint CheckWellFormed(const std::string& document);
// The text of xmllint --xpath "string(expression)": what a reader of the
// document takes it to say, entities resolved. The HTML parser's complaints
// about elements newer than HTML 4 are left out.
std::string XPathText(const std::string& document, const std::string& expression, Syntax syntax);

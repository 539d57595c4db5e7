#include "app/headless.h"

#include "diagnostics/diagnose.h"

int HeadlessToolkitServices::MessageBox(owl::TWindow*, const std::string& text, const std::string& caption, unsigned) {
    // One line each, whatever line breaks the box's text has; a caption's
    // padding (" TX Rs232 ") is for a title bar.
    const auto first = caption.find_first_not_of(' ');
    const std::string title =
        first == std::string::npos ? std::string() : caption.substr(first, caption.find_last_not_of(' ') - first + 1);
    std::string line = title.empty() ? text : title + ": " + text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    Diagnose(line);
    return owl::IDOK;
}

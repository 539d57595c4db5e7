/*
 * Resolves a request's target to the route that answers it: TargetPath cuts the target down to its
 * path, and Text and Events look for a route whose path equals that exactly.
 */
#include "http/routes.h"

#include <algorithm>
#include <iterator>

namespace http {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// With duplicate paths the first added wins. The pointer is into the vector, so a later Add may
// leave it dangling.
template <typename Route>
const Route* Find(const std::vector<Route>& routes, std::string_view path) {
    const auto it = std::find_if(routes.begin(), routes.end(), [&](const Route& r) { return r.path == path; });
    return it == routes.end() ? nullptr : &*it;
}

}  // namespace

void Routes::Add(Routes more) {
    std::move(more.text.begin(), more.text.end(), std::back_inserter(text));
    std::move(more.events.begin(), more.events.end(), std::back_inserter(events));
}

const TextRoute* Routes::Text(std::string_view path) const { return Find(text, path); }

const EventRoute* Routes::Events(std::string_view path) const { return Find(events, path); }

std::optional<std::string_view> TargetPath(std::string_view target) {
    if (target.starts_with('/')) return target.substr(0, target.find('?'));
    for (std::string_view scheme : {"http://", "https://"}) {
        if (target.size() < scheme.size() || !EqualsIgnoringCase(target.substr(0, scheme.size()), scheme)) continue;
        const std::string_view rest = target.substr(scheme.size());
        const std::size_t slash = rest.find_first_of("/?");
        if (slash == std::string_view::npos || rest[slash] == '?') return "/";
        // "h/m?x" gives slash 1 and '?' 3, hence "/m"; without a '?', npos - slash is still huge
        // and substr stops at the end.
        return rest.substr(slash, rest.find('?') - slash);
    }
    return std::nullopt;
}

}  // namespace http

/*
 * Builds and checks the ids and topics used on the broker. CleanId forces a text into the id
 * alphabet, while IdProblem only judges an id and leaves it unchanged. A Topics object fixes its
 * base from the id once, and command topics are matched against that base.
 */
#include "mqtt/topics.h"

namespace mqtt {
namespace {

bool IdCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

std::string CleanId(std::string_view text) {
    std::string id;
    // Cut first, then mapped byte for byte: "Lab-PC" becomes "lab_pc", and an empty text stays
    // empty.
    for (char c : text.substr(0, kMaxId)) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        id += IdCharacter(c) ? c : '_';
    }
    return id;
}

std::string DefaultId(std::string_view host, std::string_view port) {
    return CleanId(std::string(host) + "_" + std::string(port));
}

std::optional<std::string> IdProblem(std::string_view id) {
    if (id.empty()) return "an empty id";
    if (id.size() > kMaxId) return "an id longer than " + std::to_string(kMaxId) + " characters";
    for (char c : id)
        if (!IdCharacter(c)) return "\"" + std::string(id) + "\" holds other characters than a-z, 0-9 and _";
    return std::nullopt;
}

// base_ reads id_ because the parameter has been moved from, so id_ must stay declared before
// base_.
Topics::Topics(std::string id) : id_(std::move(id)), base_("zeltrik/" + id_ + "/") {}

// With the id "psu", "zeltrik/psu/set/voltage" gives "voltage"; a missing or nested object gives
// nothing. The result points into topic and must not outlive its text.
std::optional<std::string_view> Topics::CommandObject(std::string_view topic) const {
    const std::string prefix = base_ + "set/";
    if (!topic.starts_with(prefix)) return std::nullopt;
    topic.remove_prefix(prefix.size());
    if (topic.empty() || topic.find('/') != std::string_view::npos) return std::nullopt;
    return topic;
}

std::string Topics::Discovery(std::string_view component, std::string_view object) const {
    return "homeassistant/" + std::string(component) + "/" + NodeId() + "/" + std::string(object) + "/config";
}

}  // namespace mqtt

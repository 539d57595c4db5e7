// The panel's topics under zeltrik/ID/ and its discovery topics for Home
// Assistant.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mqtt {

inline constexpr std::size_t kMaxId = 64;

// Lower case letters, digits and '_'; every other character becomes '_'.
std::string CleanId(std::string_view text);
// The host's name and the port's, cleaned: two panels on one broker differ.
std::string DefaultId(std::string_view host, std::string_view port);
// Why an id named by the user cannot be one; none when it can.
std::optional<std::string> IdProblem(std::string_view id);

inline constexpr std::string_view kOnline = "online";
inline constexpr std::string_view kOffline = "offline";
inline constexpr std::string_view kLinkUp = "up";
inline constexpr std::string_view kLinkDown = "down";

class Topics {
public:
    explicit Topics(std::string id);

    const std::string& Id() const { return id_; }
    // zeltrik_ID: the device's identifier and every unique id's start.
    std::string NodeId() const { return "zeltrik_" + id_; }
    std::string Availability() const { return base_ + "availability"; }
    std::string Link() const { return base_ + "link"; }
    std::string State() const { return base_ + "state"; }
    std::string Result() const { return base_ + "result"; }
    std::string Command(std::string_view object) const { return base_ + "set/" + std::string(object); }
    // Every command topic, to subscribe to.
    std::string CommandFilter() const { return base_ + "set/+"; }
    // The object a command topic names; none for any other topic.
    std::optional<std::string_view> CommandObject(std::string_view topic) const;
    std::string Discovery(std::string_view component, std::string_view object) const;

private:
    std::string id_;
    std::string base_;
};

}  // namespace mqtt

/*
 * Judges from the environment alone, without opening a display, whether Qt could show a window. It
 * returns none when one can be shown, otherwise a message with advice. When QT_QPA_PLATFORM names
 * platforms, one usable entry in its list is enough.
 */
#include "app/display_check.h"

#include <cstdlib>
#include <string_view>

namespace {

bool IsSet(const EnvLookup& env, const char* name) {
    const char* value = env(name);
    return value != nullptr && *value != '\0';
}

// One entry of QT_QPA_PLATFORM ("xcb", "wayland-egl", "offscreen:fontengine=freetype").
bool PlatformUsable(const EnvLookup& env, std::string_view entry) {
    // Drops the platform's arguments; without a colon the whole entry is the name.
    const std::string_view name = entry.substr(0, entry.find(':'));
    if (name == "xcb") return IsSet(env, "DISPLAY");
    if (name.starts_with("wayland")) return IsSet(env, "WAYLAND_DISPLAY");
    // Platforms that draw into memory, a framebuffer or a remote viewer.
    return !name.empty();
}

constexpr const char* kAdvice =
    "; start it in a desktop session, give it a virtual display (xvfb-run zeltrik), or run it without a window "
    "(zeltrik --headless)";

}  // namespace

std::optional<std::string> MissingDisplay(const EnvLookup& env) {
    const char* platform = env("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0') {
        if (IsSet(env, "DISPLAY") || IsSet(env, "WAYLAND_DISPLAY")) return std::nullopt;
        return std::string("no display to show the panel on (neither DISPLAY nor WAYLAND_DISPLAY is set)") + kAdvice;
    }
    // Qt tries a list of platforms in turn.
    for (std::string_view rest = platform;;) {
        // With "wayland;xcb" and just DISPLAY set, the first entry fails and the second returns
        // none. After the last entry there is no ';', which ends the loop.
        const std::size_t end = rest.find(';');
        if (PlatformUsable(env, rest.substr(0, end))) return std::nullopt;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return std::string("no display for QT_QPA_PLATFORM=") + platform + kAdvice;
}

std::optional<std::string> MissingDisplay() {
    return MissingDisplay([](const char* name) -> const char* { return std::getenv(name); });
}

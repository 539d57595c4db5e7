// Whether Qt would find a display, from the environment alone.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "app/display_check.h"

namespace {

// The cases are a whole environment each: a name absent from env reads as unset, so a DISPLAY set
// on the machine that runs the tests cannot change a result.
struct DisplayCase {
    const char* name;
    std::map<std::string, std::string> env;
    bool missing;
};

class Display : public testing::TestWithParam<DisplayCase> {};

TEST_P(Display, IsMissingOnlyWhenThePlatformHasNothingToOpen) {
    const DisplayCase& c = GetParam();
    // Answers as getenv does: nullptr for an unset name, a pointer to an empty string for one set
    // to nothing. The table expects no display for both. The pointers stay good during the call
    // because they point into the test parameter.
    const std::optional<std::string> missing = MissingDisplay([&c](const char* name) -> const char* {
        const auto it = c.env.find(name);
        return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(missing.has_value(), c.missing);
    // The text is for a terminal: it has to name xvfb-run as a way out and stay on one line.
    if (missing) {
        EXPECT_NE(missing->find("xvfb-run"), std::string::npos) << *missing;
        EXPECT_EQ(missing->find('\n'), std::string::npos) << *missing;
    }
}

// An explicit platform decides which variable counts: wayland-egl with only DISPLAY=:0 is missing,
// while the list wayland;xcb with the same DISPLAY is not, since its second entry can open it.
INSTANTIATE_TEST_SUITE_P(
    Environment, Display,
    testing::Values(DisplayCase{"Nothing", {}, true}, DisplayCase{"EmptyDisplay", {{"DISPLAY", ""}}, true},
                    DisplayCase{"X11", {{"DISPLAY", ":0"}}, false},
                    DisplayCase{"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
                    DisplayCase{"XcbWithoutDisplay", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "w"}}, true},
                    DisplayCase{"XcbWithDisplay", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1"}}, false},
                    DisplayCase{
                        "WaylandEglWithoutSocket", {{"QT_QPA_PLATFORM", "wayland-egl"}, {"DISPLAY", ":0"}}, true},
                    DisplayCase{"ListFallsBackToXcb", {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, false},
                    DisplayCase{"ListWithNeither", {{"QT_QPA_PLATFORM", "wayland;xcb"}}, true},
                    DisplayCase{"Offscreen", {{"QT_QPA_PLATFORM", "offscreen"}}, false},
                    DisplayCase{"OffscreenWithOptions", {{"QT_QPA_PLATFORM", "offscreen:fontengine=freetype"}}, false},
                    DisplayCase{"EmptyPlatformIsUnset", {{"QT_QPA_PLATFORM", ""}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

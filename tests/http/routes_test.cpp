/*
 * Checks how a request target is reduced to a path and how route sets are merged and searched. A
 * table of named targets goes through http::TargetPath, where an empty optional means the target
 * yields no path. A separate test adds one http::Routes to another and then looks paths up by
 * kind, text or event.
 */
#include "http/routes.h"

#include <gtest/gtest.h>

namespace {

struct TargetCase {
    const char* name;
    std::string target;
    std::optional<std::string> path;
};
// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its name
// rather than as raw bytes.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class Target : public ::testing::TestWithParam<TargetCase> {};

TEST_P(Target, GivesThePathOfEachFormAServerMustTake) {
    const std::optional<std::string_view> path = http::TargetPath(GetParam().target);
    EXPECT_EQ(path ? std::optional<std::string>(*path) : std::nullopt, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Table, Target,
                         ::testing::Values(TargetCase{"origin", "/metrics", "/metrics"},
                                           TargetCase{"query_dropped", "/metrics?x=1", "/metrics"},
                                           TargetCase{"absolute", "http://a:9105/metrics", "/metrics"},
                                           TargetCase{"absolute_any_case", "HTTP://a/api/readings?x", "/api/readings"},
                                           TargetCase{"absolute_no_path", "HTTP://a", "/"},
                                           TargetCase{"absolute_query_only", "http://a?x", "/"},
                                           TargetCase{"asterisk", "*", std::nullopt},
                                           TargetCase{"authority", "a:9105", std::nullopt},
                                           TargetCase{"other_scheme", "ftp://a/metrics", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Routes, OneSetTakesAnothersRoutesBesideItsOwn) {
    http::Routes routes{.text = {{"/metrics", "text/plain", [](const http::Request&) { return std::string("m"); }}}};
    routes.Add({.text = {{"/api/readings", "application/json", [](const http::Request&) { return std::string("r"); }}},
                .events = {{"/events", [] { return std::string("e"); }}}});
    ASSERT_NE(routes.Text("/metrics"), nullptr);
    ASSERT_NE(routes.Text("/api/readings"), nullptr);
    EXPECT_EQ(routes.Text("/api/readings")->body({}), "r");
    ASSERT_NE(routes.Events("/events"), nullptr);
    // Text and event routes are looked up apart, so a path held as one kind is not found as the
    // other.
    EXPECT_EQ(routes.Text("/events"), nullptr);
    EXPECT_EQ(routes.Events("/metrics"), nullptr);
    // Lookup is exact: a trailing slash makes a different path.
    EXPECT_EQ(routes.Text("/metrics/"), nullptr);
}

}  // namespace

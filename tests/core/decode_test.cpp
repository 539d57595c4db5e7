/*
 * Checks how reply text is cut into tagged fields, read as status flags and gathered into one
 * bounded string. Each of the three tables runs through a single parameterised body that calls one
 * decode function, so a new case is one more row. The Cycle tests join the steps: replies pass one
 * after another through AppendReceived, and the collected text then goes to DecodeCycle. The
 * expected strings are exact to the character, so a CR or NUL in a row is part of what is checked.
 */
#include "protocol/decode.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

namespace {

using namespace std::string_literals;

// An empty optional in field means the tag is not in the text. An empty string means the tag is
// there with nothing behind it, as in the row "V". The width is the most characters taken, not a
// length that must be met.
struct FieldCase {
    std::string text;
    char tag;
    std::size_t width;
    std::optional<std::string> field;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of FieldCase.
// PrintToString escapes CR and NUL, which would otherwise garble a failure message.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << testing::PrintToString(c.text) << " tag " << c.tag; }

class Field : public testing::TestWithParam<FieldCase> {};

TEST_P(Field, TakesCharactersAfterFirstTag) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(decode::FindField(c.text, c.tag, c.width), c.field);
}

// With width 5, "V12.34\r" gives "12.34" and leaves the CR, while "V12.3" gives just the four
// characters there are. A CR does not end a field: "P1\r0" with width 3 gives all of "1\r0". The
// first matching tag wins and case counts. The s suffix keeps the length of a literal with a NUL
// inside, which would otherwise be cut at the NUL.
INSTANTIATE_TEST_SUITE_P(Table, Field,
                         testing::Values(FieldCase{"V12.34\r", 'V', 5, "12.34"},
                                         FieldCase{"A1.000\rV12.3", 'V', 5, "12.3"},
                                         FieldCase{"V01.00\rV22.00\r", 'V', 5, "01.00"}, FieldCase{"V", 'V', 5, ""},
                                         FieldCase{"u12\rU34\r", 'U', 2, "34"}, FieldCase{"U34\ru12\r", 'u', 2, "12"},
                                         FieldCase{"P1\r0", 'P', 3, "1\r0"}, FieldCase{"I1.0\0\x7f"s, 'I', 4, "1.0\0"s},
                                         FieldCase{"V12.34\rA01.000", 'W', 5, std::nullopt},
                                         FieldCase{"", 'V', 5, std::nullopt}));

struct StatusCase {
    std::string text;
    std::optional<decode::Status> status;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

// The flags belong to digits 1, 2, 3, 5 and 6 behind the F, in this order. Digit 4 sets none of
// them, which is why "F000100" is expected to give all false.
decode::Status Flags(bool output, bool overtemp, bool fine, bool remote, bool locked) {
    return {output, overtemp, fine, remote, locked};
}

class StatusField : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusField, SetsOnlyFlagsThatRead1) {
    const StatusCase& c = GetParam();
    EXPECT_EQ(decode::ParseStatus(c.text), c.status);
}

// Just the character 1 sets a flag, so the digits and the blank in "F2 0222" leave all of them
// false. Digits that are missing count as not set: "F01" yields overtemp alone. The first F
// decides even when a second status follows, and a lower-case f is no status at all.
INSTANTIATE_TEST_SUITE_P(Table, StatusField,
                         testing::Values(StatusCase{"F000010\r", Flags(false, false, false, true, false)},
                                         StatusCase{"F000000\r", Flags(false, false, false, false, false)},
                                         StatusCase{"F111011\r", Flags(true, true, true, true, true)},
                                         StatusCase{"F100000", Flags(true, false, false, false, false)},
                                         StatusCase{"F010000", Flags(false, true, false, false, false)},
                                         StatusCase{"F001000", Flags(false, false, true, false, false)},
                                         StatusCase{"F000001", Flags(false, false, false, false, true)},
                                         StatusCase{"F000100", Flags(false, false, false, false, false)},
                                         StatusCase{"F01", Flags(false, true, false, false, false)},
                                         StatusCase{"F", Flags(false, false, false, false, false)},
                                         StatusCase{"F2 0222\r", Flags(false, false, false, false, false)},
                                         StatusCase{"V12.34\rF100000\rF011011",
                                                    Flags(true, false, false, false, false)},
                                         StatusCase{"f111111\r", std::nullopt}, StatusCase{"", std::nullopt}));

struct AppendCase {
    std::string before;
    std::string bytes;
    std::string after;
};

void PrintTo(const AppendCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.before) << " + " << testing::PrintToString(c.bytes);
}

class Append : public testing::TestWithParam<AppendCase> {};

TEST_P(Append, CollectsBoundedTextWithoutFinalLf) {
    const AppendCase& c = GetParam();
    // AppendReceived changes its argument in place and the parameter is const, so the test works
    // on a copy.
    std::string collected = c.before;
    decode::AppendReceived(collected, c.bytes);
    EXPECT_EQ(collected, c.after);
}

// The bound is 100 characters and is checked before the final LF goes: 95 + 5 = 100 is kept, 95 +
// 10 = 105 empties the text, and 100 plus a lone LF empties it too. At 99 the LF still fits and is
// then dropped. One LF is taken off the end at most, so "\r\n\n" leaves "\r\n".
INSTANTIATE_TEST_SUITE_P(
    Table, Append,
    testing::Values(AppendCase{"V12.", "34\r\n", "V12.34\r"},
                    AppendCase{std::string(95, 'x'), std::string(10, 'y'), ""},
                    AppendCase{std::string(95, 'x'), std::string(5, 'y'), std::string(95, 'x') + "yyyyy"},
                    AppendCase{std::string(99, 'x'), "\n", std::string(99, 'x')},
                    AppendCase{std::string(100, 'x'), "\n", ""}, AppendCase{std::string(100, 'x'), "y", ""},
                    AppendCase{"V1", "\r\n\n", "V1\r\n"}, AppendCase{"", "\n", ""},
                    AppendCase{"", "\nA\n\r", "\nA\n\r"}, AppendCase{"A", "\0B\0"s, "A\0B\0"s}));

TEST(Append, TextEmptiedByOverflowCollectsAgain) {
    std::string collected(95, 'x');
    decode::AppendReceived(collected, std::string(10, 'y'));
    decode::AppendReceived(collected, "V01.00\r\n");
    EXPECT_EQ(collected, "V01.00\r");
}

TEST(Cycle, FullReplyDecodesEveryFieldAndStatus) {
    std::string collected;
    // The twelve replies come to 69 characters once each has lost its LF, so a whole cycle stays
    // under the bound of 100 and nothing is discarded on the way.
    for (const char* reply : {"V12.34\r\n", "A1.234\r\n", "W15.22\r\n", "U15\r\n", "I2.50\r\n", "P100\r\n", "u16\r\n",
                              "i3.00\r\n", "p200\r\n", "F100011\r\n", "B005\r\n", "D010\r\n"}) {
        decode::AppendReceived(collected, reply);
    }
    const decode::CycleReply reply = decode::DecodeCycle(collected);
    // Must follow the order of protocol::kFields, because the loop below uses one index for both.
    // The F reply has no entry here, as it comes back as the status.
    const std::array<const char*, protocol::kFieldCount> expected = {"12.34", "1.234", "15.22", "15",  "2.50", "100",
                                                                     "16",    "3.00",  "200",   "005", "010"};
    for (std::size_t i = 0; i < protocol::kFieldCount; ++i) {
        EXPECT_EQ(reply.fields[i], expected[i]) << "field " << protocol::kFields[i].tag;
    }
    // Digits 1, 5 and 6 of F100011 are set: output, remote and locked.
    EXPECT_EQ(reply.status, Flags(true, false, false, true, true));
}

// The text holds a number and six status digits, yet without a tag in front neither may be picked
// up by its shape or position.
TEST(Cycle, TextWithoutTagsFindsNothing) {
    const decode::CycleReply reply = decode::DecodeCycle("12.34\r\n000010\r");
    for (const auto& field : reply.fields) EXPECT_EQ(field, std::nullopt);
    EXPECT_EQ(reply.status, std::nullopt);
}

}  // namespace

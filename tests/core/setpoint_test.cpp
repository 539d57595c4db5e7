/*
 * Checks the exact command line that typed text becomes for each kind of setpoint, or that there
 * is no line at all. The rows of all tables go through one body, which calls setpoint::CommandFor.
 * Together they pin its steps: the text is cut to its first nine characters, read as a number as
 * far as it goes, held to an upper bound and printed with a minimum width. The fixture at the end
 * repeats a few conversions under a process locale with a decimal comma, where the results have to
 * stay the same.
 */
#include "protocol/setpoint.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

using setpoint::Kind;

// An empty line means that no command may be made from the text. Text that is not a number is a
// different case and still gives a command with the value zero.
struct Case {
    Kind kind;
    std::string typed;
    std::optional<std::string> line;
};

void PrintTo(const Case& c, std::ostream* os) { *os << testing::PrintToString(c.typed); }

class Command : public testing::TestWithParam<Case> {};

// For example "00000001234" as output voltage: the first nine characters are 000000012, which
// reads as 12 and prints as "SV 12.00". Uncut it would be 1234 and end at the bound of 99. There
// is no matching lower bound, so "-2" goes out as "SV -2.00".
TEST_P(Command, ConvertsBoundsAndFormats) {
    const Case& c = GetParam();
    EXPECT_EQ(setpoint::CommandFor(c.kind, c.typed), c.line);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(OutputVoltage, Command, testing::Values(
    Case{Kind::OutputVoltage, "5", "SV 05.00"},
    Case{Kind::OutputVoltage, "12.5", "SV 12.50"},
    Case{Kind::OutputVoltage, "99", "SV 99.00"},
    Case{Kind::OutputVoltage, "150", "SV 99.00"},
    Case{Kind::OutputVoltage, "2.045", "SV 02.05"},  // its float lies just above 2.045
    Case{Kind::OutputVoltage, "-2", "SV -2.00"},
    Case{Kind::OutputVoltage, "abc", "SV 00.00"},
    Case{Kind::OutputVoltage, "", "SV 00.00"},
    Case{Kind::OutputVoltage, " \t+5V", "SV 05.00"},
    Case{Kind::OutputVoltage, "+-5", "SV 00.00"},
    Case{Kind::OutputVoltage, ".5e1", "SV 05.00"},
    Case{Kind::OutputVoltage, "1e-999", "SV 00.00"},
    Case{Kind::OutputVoltage, "00000001234", "SV 12.00"}));

// The bound is 10 and the number has at least four characters, one fewer than the output voltage.
// The bound is applied before rounding, so 9.999 passes it and becomes 10.00 in print. Longer
// values widen the field, as "-0.50" does.
INSTANTIATE_TEST_SUITE_P(CurrentLimit, Command, testing::Values(
    Case{Kind::CurrentLimit, "0.5", "SI 0.50"},
    Case{Kind::CurrentLimit, "1.5", "SI 1.50"},
    Case{Kind::CurrentLimit, "10", "SI 10.00"},
    Case{Kind::CurrentLimit, "12", "SI 10.00"},
    Case{Kind::CurrentLimit, "9.999", "SI 10.00"},  // two decimals carry it, not the bound
    Case{Kind::CurrentLimit, "-0.5", "SI -0.50"},
    Case{Kind::CurrentLimit, "x", "SI 0.00"},
    Case{Kind::CurrentLimit, "0.0000000009", "SI 0.00"}));

// A whole number, read up to the first character that is not a digit: "12.7" gives 12 without
// rounding, and "1e2" gives 1 because an exponent means nothing here. A sign has to touch its
// digits, so "- 8" gives 00. The bound is 99, and the ten characters of "0000000129" lose the 9 to
// the cut and give 12.
INSTANTIATE_TEST_SUITE_P(VoltageLimit, Command, testing::Values(
    Case{Kind::VoltageLimit, "5", "SU 05"},
    Case{Kind::VoltageLimit, "7", "SU 07"},
    Case{Kind::VoltageLimit, "99", "SU 99"},
    Case{Kind::VoltageLimit, "100", "SU 99"},
    Case{Kind::VoltageLimit, "500", "SU 99"},
    Case{Kind::VoltageLimit, "12.7", "SU 12"},
    Case{Kind::VoltageLimit, "-5", "SU -5"},
    Case{Kind::VoltageLimit, "", "SU 00"},
    Case{Kind::VoltageLimit, " \t+8x", "SU 08"},
    Case{Kind::VoltageLimit, "- 8", "SU 00"},
    Case{Kind::VoltageLimit, "1e2", "SU 01"},
    Case{Kind::VoltageLimit, "32768", "SU 99"},    // a 16-bit word would wrap it below the bound
    Case{Kind::VoltageLimit, "65537", "SU 99"},
    Case{Kind::VoltageLimit, "0000000129", "SU 12"}));

// Three characters at least, with the sign counted among them: -5 becomes "-05". The bound is 300.
// Negative values are limited by the cut alone: "-999999999" loses its last 9 and is sent with
// eight.
INSTANTIATE_TEST_SUITE_P(PowerLimit, Command, testing::Values(
    Case{Kind::PowerLimit, "5", "SP 005"},
    Case{Kind::PowerLimit, "7", "SP 007"},
    Case{Kind::PowerLimit, "300", "SP 300"},
    Case{Kind::PowerLimit, "301", "SP 300"},
    Case{Kind::PowerLimit, "-5", "SP -05"},
    Case{Kind::PowerLimit, "abc", "SP 000"},
    Case{Kind::PowerLimit, "1234567891", "SP 300"},
    Case{Kind::PowerLimit, "000000012345", "SP 012"},
    Case{Kind::PowerLimit, "-99999999", "SP -99999999"},
    Case{Kind::PowerLimit, "-999999999", "SP -99999999"}));

// What strtod reads beyond the sign, digits, point and exponent of atof in
// the "C" locale: the conversion stops where those end, as the original's did.
INSTANTIATE_TEST_SUITE_P(StrtodOnly, Command, testing::Values(
    Case{Kind::OutputVoltage, "0x10", "SV 00.00"},
    Case{Kind::OutputVoltage, "0x63", "SV 00.00"},
    Case{Kind::OutputVoltage, "0x1p6", "SV 00.00"},
    Case{Kind::OutputVoltage, "-0X1P6", "SV -0.00"},
    Case{Kind::OutputVoltage, "1x10", "SV 01.00"},
    Case{Kind::CurrentLimit, "0x1.8p1", "SI 0.00"},
    Case{Kind::OutputVoltage, "inf", "SV 00.00"},
    Case{Kind::OutputVoltage, "INFINITY", "SV 00.00"},
    Case{Kind::OutputVoltage, "-inf", "SV 00.00"},
    Case{Kind::CurrentLimit, "inf", "SI 0.00"},
    Case{Kind::OutputVoltage, "nan", "SV 00.00"},
    Case{Kind::OutputVoltage, "-NAN(1)", "SV 00.00"},
    Case{Kind::CurrentLimit, "nan", "SI 0.00"},
    Case{Kind::OutputVoltage, "+5", "SV 05.00"},
    Case{Kind::OutputVoltage, "+.5e1", "SV 05.00"},
    Case{Kind::OutputVoltage, "+0x10", "SV 00.00"},
    Case{Kind::OutputVoltage, " 7", "SV 07.00"},
    Case{Kind::OutputVoltage, "\n\v\f\r 7", "SV 07.00"},
    Case{Kind::OutputVoltage, " 0x10", "SV 00.00"},
    Case{Kind::OutputVoltage, "- 5", "SV 00.00"},
    Case{Kind::OutputVoltage, "5 .5", "SV 05.00"},
    Case{Kind::OutputVoltage, "12,5", "SV 12.00"},
    Case{Kind::OutputVoltage, ",5", "SV 00.00"},
    Case{Kind::CurrentLimit, "1,5", "SI 1.00"},
    Case{Kind::OutputVoltage, "5e", "SV 05.00"},
    Case{Kind::OutputVoltage, "5e+", "SV 05.00"},
    Case{Kind::OutputVoltage, "1e+1", "SV 10.00"},
    Case{Kind::OutputVoltage, "5.", "SV 05.00"},
    Case{Kind::OutputVoltage, ".", "SV 00.00"},
    Case{Kind::OutputVoltage, "-.e1", "SV 00.00"}));

// Numbers that would break the float steps or the command buffer.
INSTANTIATE_TEST_SUITE_P(OutOfRange, Command, testing::Values(
    Case{Kind::OutputVoltage, "1e39", "SV 99.00"},
    Case{Kind::OutputVoltage, "1e999", "SV 99.00"},
    Case{Kind::CurrentLimit, "1e39", "SI 10.00"},
    Case{Kind::OutputVoltage, "-1e39", std::nullopt},
    Case{Kind::OutputVoltage, "-1e999", std::nullopt},
    Case{Kind::CurrentLimit, "-1e39", std::nullopt},
    Case{Kind::OutputVoltage, "-1e20", "SV -100000002004087734272.00"},
    Case{Kind::OutputVoltage, "-9.99e23", "SV -998999998558369491189760.00"},
    Case{Kind::CurrentLimit, "-9.99e23", "SI -998999998558369491189760.00"},
    Case{Kind::OutputVoltage, "-1e24", std::nullopt},
    Case{Kind::CurrentLimit, "-1e24", std::nullopt},
    Case{Kind::OutputVoltage, "-1e30", std::nullopt}));

// clang-format on

TEST(Command, LongestLinesFitTheirBuffers) {
    // Three characters of "SV ", a sign, 24 digits and ".00" make 31. At -1e24 the number has a
    // digit more, and the table above expects no line for it.
    EXPECT_EQ(setpoint::CommandFor(Kind::OutputVoltage, "-9.99e23")->size(), 31u);
    // The cut to nine characters sets this length: "SP " plus a sign and eight digits are 12.
    EXPECT_EQ(setpoint::CommandFor(Kind::PowerLimit, "-99999999")->size(), 12u);
}

// The panel may run under a locale whose decimal point is a comma; the wire
// and the typed text keep the point.
class CommaLocale : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
            // A failed setlocale returns null and leaves the locale as it was, so the names can be
            // tried in turn. Several spellings are listed because systems name the same locale
            // differently.
            if (std::setlocale(LC_NUMERIC, name) != nullptr) return;
        }
        // No such locale installed: compile one of our own.
        const std::string dir = testing::TempDir() + "zeltrik-locale";
        const std::string make = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
        std::filesystem::create_directories(dir);
        if (std::system(make.c_str()) == 0) {
            // The C library looks for locales in this folder, so the variable has to be set before
            // the name is tried again.
            setenv("LOCPATH", dir.c_str(), 1);
            if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) return;
        }
        // Skipping in SetUp keeps the test body from running; TearDown is still called.
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    // The locale belongs to the whole process, so without this the tests that follow would run
    // with a decimal comma.
    void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
};

TEST_F(CommaLocale, KeepsDecimalPoint) {
    // Shows that the comma is really in force. Without it the checks below would pass under the C
    // locale and prove nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(setpoint::CommandFor(Kind::OutputVoltage, "12.5"), "SV 12.50");
    EXPECT_EQ(setpoint::CommandFor(Kind::CurrentLimit, "0x1.8p1"), "SI 0.00");
    // A plain strtod would accept the comma in this locale and read 12.5. The typed text has to
    // stop at it, as it does under the C locale.
    EXPECT_EQ(setpoint::CommandFor(Kind::OutputVoltage, "12,5"), "SV 12.00");
    EXPECT_EQ(setpoint::CommandFor(Kind::OutputVoltage, "-9.99e23"), "SV -998999998558369491189760.00");
}

}  // namespace

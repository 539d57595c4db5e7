/*
 * Tests ParseLine by feeding it one line and comparing a text form of all it returns. Describe
 * finds each command's header in the table by its row and joins the items with a bar, and one
 * parameterized test compares that text with the expected one for the suites below. An error's
 * number is the last item of a text, because the parser gives nothing for the rest of a line after
 * an error.
 */
#include "scpi/parser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "scpi/command_table.h"

namespace scpi {
namespace {

// Keywords print as words because the parser passes them on unresolved. Numbers use the stream's
// default format of six significant digits, so 15.0 prints as 15 and infinity as inf.
void Print(std::ostream& out, const Value& value) {
    switch (value.kind) {
        case Value::Kind::kMin: out << "MIN"; break;
        case Value::Kind::kMax: out << "MAX"; break;
        case Value::Kind::kDef: out << "DEF"; break;
        case Value::Kind::kNumber: out << value.number; break;
    }
}

// Each parsed item as "header?", "header value", "header value,second" or the
// error's number.
std::string Describe(std::string_view line) {
    std::ostringstream out;
    for (const Parsed& parsed : ParseLine(line, Commands())) {
        // tellp is 0 until something is written, so the separator goes between items and not
        // before the first.
        if (out.tellp() > 0) out << " | ";
        if (const auto* error = std::get_if<ErrorCode>(&parsed)) {
            out << static_cast<int>(*error);
            continue;
        }
        const Command& command = std::get<Command>(parsed);
        // A query-only row such as *IDN? has the question mark in its header text and does not set
        // query. The flag adds the mark to a header written without one, so MEAS:VOLT? and VOLT?
        // both end in a single mark.
        out << Commands()[command.row].header << (command.query ? "?" : "");
        if (command.value) Print(out << ' ', *command.value);
        // In these cases only APPLy has a second value, as in APPL 5,0.5.
        if (command.second) Print(out << ',', *command.second);
    }
    return out.str();
}

// line is a string_view so that a case can hold a NUL byte, which would end a C string.
struct Case {
    std::string_view line;
    std::string expected;
};

// These must match the command table's headers letter for letter, since Describe prints the
// table's text. Capitals mark the short form and square brackets the nodes that may be left out;
// the MEASure headers end in a question mark because they exist only as queries.
const std::string kVolt = "[SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude]";
const std::string kLimit = "[SOURce:]VOLTage:LIMit[:AMPLitude]";
const std::string kCurr = "[SOURce:]CURRent[:LEVel][:IMMediate][:AMPLitude]";
const std::string kPow = "[SOURce:]POWer[:LEVel][:IMMediate][:AMPLitude]";
const std::string kMeasVolt = "MEASure[:SCALar]:VOLTage[:DC]?";
const std::string kMeasCurr = "MEASure[:SCALar]:CURRent[:DC]?";
const std::string kMeasPow = "MEASure[:SCALar]:POWer[:DC]?";
const std::string kOutput = "OUTPut[:STATe]";

class ParseLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseLineTest, GivesTheCommandsOrTheError) { EXPECT_EQ(Describe(GetParam().line), GetParam().expected); }

// A node passes in its short or its whole long form and nothing between: VOLT and VOLTAGE are
// found, VOLTA and VOL give -113. A query-only header without its mark is unknown too, as in
// MEAS:VOLT. A switch rounds its number and takes non-zero as on, so OUTP 0.2 gives 0 and OUTP 2
// gives 1.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseLineTest,
    ::testing::Values(Case{"VOLT 5", kVolt + " 5"}, Case{"voltage 5", kVolt + " 5"}, Case{"VoLtAgE 5", kVolt + " 5"},
                      Case{"VOLTA 5", "-113"}, Case{"VOL 5", "-113"}, Case{"SOUR:VOLT 5", kVolt + " 5"},
                      Case{"SOURCE:VOLTAGE:LEVEL:IMMEDIATE:AMPLITUDE 5", kVolt + " 5"},
                      Case{"VOLT:LEV 5", kVolt + " 5"}, Case{"VOLT:IMM:AMPL 5", kVolt + " 5"},
                      Case{"VOLT:AMPL:IMM 5", "-113"}, Case{"VOLT?", kVolt + "?"},
                      Case{"SOUR:VOLT:LIM 12", kLimit + " 12"}, Case{"volt:limit?", kLimit + "?"},
                      Case{"MEAS:VOLT?", kMeasVolt}, Case{"MEASURE:SCALAR:VOLTAGE:DC?", kMeasVolt},
                      Case{"meas:curr:dc?", kMeasCurr}, Case{"MEAS:VOLT", "-113"}, Case{"MEAS?", "-113"},
                      Case{"*IDN?", "*IDN?"}, Case{"*idn?", "*IDN?"}, Case{"*IDN", "-113"}, Case{"*RST?", "-113"},
                      Case{"SYST:ERR?", "SYSTem:ERRor[:NEXT]?"}, Case{"SYSTEM:ERROR:NEXT?", "SYSTem:ERRor[:NEXT]?"},
                      Case{"STAT:QUES:COND?", "STATus:QUEStionable:CONDition?"}, Case{"OUTP ON", kOutput + " 1"},
                      Case{"outp off", kOutput + " 0"}, Case{"OUTP:STAT 1", kOutput + " 1"},
                      Case{"OUTPUT 0", kOutput + " 0"}, Case{"OUTP 0.2", kOutput + " 0"},
                      Case{"OUTP 2", kOutput + " 1"}, Case{"OUTP?", kOutput + "?"}, Case{"OUTP MAYBE", "-102"}));

// After a semicolon the next header starts from the last one without its final node: CURR? after
// MEAS:VOLT? means MEAS:CURR?, and CURR after VOLT:LIM is sought as VOLT:CURR, which gives -113. A
// leading colon goes back to the root. A common command leaves the level alone, so POW? after
// *IDN? is still MEAS:POW?.
INSTANTIATE_TEST_SUITE_P(Levels, ParseLineTest,
                         ::testing::Values(Case{"MEAS:VOLT?;CURR?", kMeasVolt + " | " + kMeasCurr},
                                           Case{"MEAS:VOLT?;:CURR?", kMeasVolt + " | " + kCurr + "?"},
                                           Case{"VOLT 5;CURR 1", kVolt + " 5 | " + kCurr + " 1"},
                                           Case{"SOUR:VOLT 5;CURR 1", kVolt + " 5 | " + kCurr + " 1"},
                                           Case{"VOLT:LIM 5;CURR 1", kLimit + " 5 | -113"},
                                           Case{"VOLT:LIM 5;:CURR 1", kLimit + " 5 | " + kCurr + " 1"},
                                           Case{"MEAS:VOLT?;*IDN?;POW?", kMeasVolt + " | *IDN? | " + kMeasPow},
                                           Case{":MEAS:VOLT?", kMeasVolt},
                                           Case{"SYST:ERR?;VERS?", "SYSTem:ERRor[:NEXT]? | SYSTem:VERSion?"},
                                           Case{"", ""}, Case{"  \t", ""}, Case{"*CLS;", "*CLS"},
                                           Case{" VOLT 5 ; CURR 1 ", kVolt + " 5 | " + kCurr + " 1"}));

// The parser judges form, not range: -2 passes, 1e999 becomes infinity and 1e-999 becomes 0. The
// point needs a digit on at least one side, so .5 and 5. pass while a lone point gives -102.
INSTANTIATE_TEST_SUITE_P(Numbers, ParseLineTest,
                         ::testing::Values(Case{"VOLT 12", kVolt + " 12"}, Case{"VOLT 12.5", kVolt + " 12.5"},
                                           Case{"VOLT .5", kVolt + " 0.5"}, Case{"VOLT 5.", kVolt + " 5"},
                                           Case{"VOLT +1.5E1", kVolt + " 15"}, Case{"VOLT 150e-1", kVolt + " 15"},
                                           Case{"VOLT -2", kVolt + " -2"}, Case{"VOLT MIN", kVolt + " MIN"},
                                           Case{"VOLT maximum", kVolt + " MAX"}, Case{"VOLT MAXI", "-102"},
                                           Case{"VOLT 1e999", kVolt + " inf"}, Case{"VOLT 1e-999", kVolt + " 0"},
                                           Case{"VOLT 1.2.3", "-102"}, Case{"VOLT 1e", "-102"},
                                           Case{"VOLT abc", "-102"}, Case{"VOLT .", "-102"},
                                           Case{"VOLT 5V", kVolt + " 5"}, Case{"VOLT \"5\"", "-102"}));

// A missing value gives -109, one too many -108, an unknown header -113 and broken syntax -102.
// The first error ends the line: in VOLT 5;FOO;CURR 1 the voltage is kept and CURR is not reached.
INSTANTIATE_TEST_SUITE_P(Errors, ParseLineTest,
                         ::testing::Values(Case{"VOLT", "-109"}, Case{"VOLT? 5", "-108"}, Case{"*RST 1", "-108"},
                                           Case{"VOLT 1,2", "-108"}, Case{"VOLT;CURR 1", "-109"},
                                           Case{"FOO 1;VOLT 5", "-113"}, Case{"VOLT 5;FOO;CURR 1", kVolt + " 5 | -113"},
                                           Case{"VOLT#5", "-102"}, Case{"*", "-102"}, Case{"VOLT::LIM 5", "-102"},
                                           Case{":", "-102"}, Case{"VOLT:", "-102"}, Case{"VOLT?5", "-102"},
                                           Case{"OUTP1 ON", "-113"}));

const std::string kApply = "APPLy";

// A unit scales the value, so 500mV gives 0.5, and as case does not count, MV is milli too. A unit
// that does not fit the setting gives -131, one on a plain number such as *ESE -138 and one on a
// switch -102.
INSTANTIATE_TEST_SUITE_P(Units, ParseLineTest,
                         ::testing::Values(Case{"VOLT 5 V", kVolt + " 5"}, Case{"VOLT 5v", kVolt + " 5"},
                                           Case{"VOLT 500mV", kVolt + " 0.5"}, Case{"VOLT 500 MV", kVolt + " 0.5"},
                                           Case{"VOLT 1.5E1V", kVolt + " 15"}, Case{"CURR 500mA", kCurr + " 0.5"},
                                           Case{"CURR 1.5 a", kCurr + " 1.5"}, Case{"POW 60W", kPow + " 60"},
                                           Case{"VOLT:LIM 15 V", kLimit + " 15"}, Case{"VOLT 5 A", "-131"},
                                           Case{"CURR 5 V", "-131"}, Case{"POW 5 mW", "-131"},
                                           Case{"VOLT:LIM 5 W", "-131"}, Case{"VOLT 5 X", "-131"},
                                           Case{"VOLT 5 VOLT", "-131"}, Case{"VOLT 5 V V", "-102"},
                                           Case{"VOLT 5V2", "-102"}, Case{"VOLT V", "-102"}, Case{"*ESE 5 V", "-138"},
                                           Case{"STAT:OPER:ENAB 5V", "-138"}, Case{"OUTP 1 V", "-102"}));

// A setting takes MIN, MAX and DEF, but a query only MIN or MAX, so VOLT? DEF gives -108. Queries
// such as OUTP?, *IDN? and APPL? refuse MAX as well.
INSTANTIATE_TEST_SUITE_P(Bounds, ParseLineTest,
                         ::testing::Values(Case{"VOLT DEF", kVolt + " DEF"}, Case{"curr default", kCurr + " DEF"},
                                           Case{"POW MIN", kPow + " MIN"}, Case{"VOLT? MAX", kVolt + "? MAX"},
                                           Case{"volt? minimum", kVolt + "? MIN"}, Case{"CURR? MAX", kCurr + "? MAX"},
                                           Case{"VOLT:LIM? MIN", kLimit + "? MIN"}, Case{"*ESE? MAX", "*ESE? MAX"},
                                           Case{"VOLT? DEF", "-108"}, Case{"OUTP? MAX", "-108"},
                                           Case{"*IDN? MAX", "-108"}, Case{"MEAS:VOLT? MAX", "-108"},
                                           Case{"APPL? MAX", "-108"}));

// Optional nodes can be left out one by one but not reordered, so CURR:AMPL:LEV gives -113. A node
// that is written counts for the level: AMPL after CURR:LEV is found as CURR:AMPL.
INSTANTIATE_TEST_SUITE_P(OptionalNodes, ParseLineTest,
                         ::testing::Values(Case{"SOUR:CURR:LEV:IMM:AMPL 1", kCurr + " 1"},
                                           Case{"CURR:LEV 1", kCurr + " 1"}, Case{"CURRENT:AMPLITUDE 1", kCurr + " 1"},
                                           Case{"SOUR:CURR:LEV:IMM:AMPL?", kCurr + "?"},
                                           Case{"CURR:AMPL:LEV 1", "-113"}, Case{"POW:LEV:IMM:AMPL 60", kPow + " 60"},
                                           Case{"SOURCE:POWER?", kPow + "?"}, Case{"VOLT:LIM:AMPL 12", kLimit + " 12"},
                                           Case{"SOUR:VOLT:LIM:AMPL?", kLimit + "?"},
                                           Case{"CURR:LEV 1;AMPL 2", kCurr + " 1 | " + kCurr + " 2"}));

// Each position has its own unit, volts first and amperes second, so 5 A,1 and 5,1 V both give
// -131. The second value may be left out, but not after a comma: that gives -102.
INSTANTIATE_TEST_SUITE_P(Apply, ParseLineTest,
                         ::testing::Values(Case{"APPL 5,0.5", kApply + " 5,0.5"}, Case{"APPL 5", kApply + " 5"},
                                           Case{"APPLY 5 V , 500 mA", kApply + " 5,0.5"},
                                           Case{"appl MAX,DEF", kApply + " MAX,DEF"}, Case{"APPL?", kApply + "?"},
                                           Case{"APPL 5,1,2", "-108"}, Case{"APPL 5,1 V", "-131"},
                                           Case{"APPL 5 A,1", "-131"}, Case{"APPL ,1", "-102"}, Case{"APPL 5,", "-102"},
                                           Case{"APPL", "-109"}, Case{"APPL? 5", "-108"}));

using namespace std::string_view_literals;

// The control characters tried here count as white space, NUL included, except for the line feed
// and 0x7F. Two literals are split because a hex escape takes in every hex digit after it: \x01
// joined to CURR would begin with 0x1C. The sv suffix keeps the full length where a NUL would
// otherwise end the text. White space inside a header splits it, so VO is looked up alone and
// gives -113.
INSTANTIATE_TEST_SUITE_P(WhiteSpace, ParseLineTest,
                         ::testing::Values(Case{"VOLT\t5", kVolt + " 5"}, Case{"VOLT\r5", kVolt + " 5"},
                                           Case{"VOLT 5\r", kVolt + " 5"},
                                           Case{"\rVOLT 5;\x01"
                                                "CURR 1\x1f",
                                                kVolt + " 5 | " + kCurr + " 1"},
                                           Case{"VOLT\0 5"sv, kVolt + " 5"}, Case{"VOLT 5\0V"sv, kVolt + " 5"},
                                           Case{"*CLS\x0b"sv, "*CLS"}, Case{"\0\0"sv, ""},
                                           Case{"APPL 5\r,\t1", kApply + " 5,1"}, Case{"VOLT\n5", "-102"},
                                           Case{"VOLT\x7f"
                                                "5",
                                                "-102"},
                                           Case{"VO\rLT 5", "-113"}));

// STAT:OPER? means the event register, since EVENt is optional, while the condition must be named.
// Registers that can only be read refuse a value as an unknown header, -113, as with *ESR 1. After
// STAT:OPER:PTR the level is STAT:OPER, so NTR alone is enough.
INSTANTIATE_TEST_SUITE_P(
    Status, ParseLineTest,
    ::testing::Values(
        Case{"STAT:OPER?", "STATus:OPERation[:EVENt]?"}, Case{"STATUS:OPERATION:EVENT?", "STATus:OPERation[:EVENt]?"},
        Case{"stat:oper:cond?", "STATus:OPERation:CONDition?"}, Case{"STAT:QUES?", "STATus:QUEStionable[:EVENt]?"},
        Case{"STAT:QUES:ENAB 16", "STATus:QUEStionable:ENABle 16"},
        Case{"STAT:QUES:ENAB?", "STATus:QUEStionable:ENABle?"},
        Case{"STAT:OPER:PTR 0;NTR 256", "STATus:OPERation:PTRansition 0 | STATus:OPERation:NTRansition 256"},
        Case{"STAT:PRES", "STATus:PRESet"}, Case{"STAT:PRES?", "-113"}, Case{"STAT:OPER", "-113"},
        Case{"STAT:OPER:COND 1", "-113"}, Case{"*ESE 32", "*ESE 32"}, Case{"*ESE?", "*ESE?"}, Case{"*ESR?", "*ESR?"},
        Case{"*ESR 1", "-113"}, Case{"*SRE 16", "*SRE 16"}, Case{"*STB?", "*STB?"}, Case{"*TST?", "*TST?"},
        Case{"*OPC", "*OPC"}, Case{"*OPC?", "*OPC?"}, Case{"*ESE", "-109"},
        Case{"SYST:ERR:COUN?", "SYSTem:ERRor:COUNt?"}, Case{"SYSTEM:ERROR:COUNT?", "SYSTem:ERRor:COUNt?"},
        Case{"SYST:ERR:ALL?", "SYSTem:ERRor:ALL?"},
        Case{"SYST:ERR:NEXT?;COUN?", "SYSTem:ERRor[:NEXT]? | SYSTem:ERRor:COUNt?"}));

}  // namespace
}  // namespace scpi

#include "scpi/parser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "scpi/command_table.h"

namespace scpi {
namespace {

// Each parsed item as "header?", "header value" or the error's number.
std::string Describe(std::string_view line) {
    std::ostringstream out;
    for (const Parsed& parsed : ParseLine(line, Commands())) {
        if (out.tellp() > 0) out << " | ";
        if (const auto* error = std::get_if<ErrorCode>(&parsed)) {
            out << static_cast<int>(*error);
            continue;
        }
        const Command& command = std::get<Command>(parsed);
        out << Commands()[command.row].header << (command.query ? "?" : "");
        if (!command.value) continue;
        switch (command.value->kind) {
            case Value::Kind::kMin: out << " MIN"; break;
            case Value::Kind::kMax: out << " MAX"; break;
            case Value::Kind::kNumber: out << ' ' << command.value->number; break;
        }
    }
    return out.str();
}

struct Case {
    const char* line;
    std::string expected;
};

const std::string kVolt = "[SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude]";
const std::string kLimit = "[SOURce:]VOLTage:LIMit";
const std::string kCurr = "[SOURce:]CURRent";
const std::string kMeasVolt = "MEASure[:SCALar]:VOLTage[:DC]?";
const std::string kMeasCurr = "MEASure[:SCALar]:CURRent[:DC]?";
const std::string kMeasPow = "MEASure[:SCALar]:POWer[:DC]?";
const std::string kOutput = "OUTPut[:STATe]";

class ParseLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseLineTest, GivesTheCommandsOrTheError) { EXPECT_EQ(Describe(GetParam().line), GetParam().expected); }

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

INSTANTIATE_TEST_SUITE_P(Numbers, ParseLineTest,
                         ::testing::Values(Case{"VOLT 12", kVolt + " 12"}, Case{"VOLT 12.5", kVolt + " 12.5"},
                                           Case{"VOLT .5", kVolt + " 0.5"}, Case{"VOLT 5.", kVolt + " 5"},
                                           Case{"VOLT +1.5E1", kVolt + " 15"}, Case{"VOLT 150e-1", kVolt + " 15"},
                                           Case{"VOLT -2", kVolt + " -2"}, Case{"VOLT MIN", kVolt + " MIN"},
                                           Case{"VOLT maximum", kVolt + " MAX"}, Case{"VOLT MAXI", "-102"},
                                           Case{"VOLT 1e999", kVolt + " inf"}, Case{"VOLT 1e-999", kVolt + " 0"},
                                           Case{"VOLT 1.2.3", "-102"}, Case{"VOLT 1e", "-102"},
                                           Case{"VOLT abc", "-102"}, Case{"VOLT .", "-102"}, Case{"VOLT 5V", "-102"},
                                           Case{"VOLT \"5\"", "-102"}));

INSTANTIATE_TEST_SUITE_P(Errors, ParseLineTest,
                         ::testing::Values(Case{"VOLT", "-109"}, Case{"VOLT? 5", "-108"}, Case{"*RST 1", "-108"},
                                           Case{"VOLT 1,2", "-108"}, Case{"VOLT;CURR 1", "-109"},
                                           Case{"FOO 1;VOLT 5", "-113"}, Case{"VOLT 5;FOO;CURR 1", kVolt + " 5 | -113"},
                                           Case{"VOLT#5", "-102"}, Case{"*", "-102"}, Case{"VOLT::LIM 5", "-102"},
                                           Case{":", "-102"}, Case{"VOLT:", "-102"}, Case{"VOLT?5", "-102"},
                                           Case{"OUTP1 ON", "-113"}));

}  // namespace
}  // namespace scpi

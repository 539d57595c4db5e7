// The command line's answers, before any window exists.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/command_line.h"
#include "fakes/snapshots.h"
#include "modules/module_loader.h"
#include "record/csv_row.h"
#include "zeltrik_version.h"

namespace {

// The program's arguments with FILE in each replaced by path, after its name.
std::vector<std::string> WithFile(const std::vector<std::string>& given, const std::string& path) {
    // The program's name takes index 0, so the first given string comes back at index 1. Tests
    // that only want the path put into an expected message rely on that and read [1].
    std::vector<std::string> arguments{"zeltrik"};
    for (std::string a : given) {
        // Works on a copy and replaces the first FILE only; a string without it passes through
        // unchanged.
        if (const auto at = a.find("FILE"); at != std::string::npos) a.replace(at, 4, path);
        arguments.push_back(a);
    }
    return arguments;
}

// One command line and its outcome. The status is compared only when the program is to end, and
// the last two fields only when it is to run.
struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    bool runs;
    int status;
    std::string outStarts;  // what standard output begins with ("" for nothing)
    std::string errStarts;
    // For a run: what it was asked for.
    bool trend = false;
    // True when the run must carry a file name to record to; the name itself is checked in a
    // separate test.
    bool records = false;
};

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, RunsOrEndsWithItsStatusAndItsText) {
    const ParseCase& c = GetParam();
    // A full path stands in front, though the expected messages begin with a bare "zeltrik:", so
    // the path must not find its way into them.
    std::vector<std::string> arguments{"/usr/bin/zeltrik"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::ostringstream out;
    std::ostringstream err;
    const ParsedCommandLine parsed = ParseCommandLine(arguments, out, err);
    EXPECT_EQ(parsed.run.has_value(), c.runs);
    if (!c.runs) {
        EXPECT_EQ(parsed.exitStatus, c.status);
    } else {
        EXPECT_EQ(parsed.run->trend, c.trend);
        EXPECT_EQ(!parsed.run->record.empty(), c.records);
    }
    // substr shortens itself to what was written, so output that is too short fails the comparison
    // and does not throw. An empty prefix matches everything, hence the separate check below that
    // nothing was written.
    EXPECT_EQ(out.str().substr(0, c.outStarts.size()), c.outStarts);
    if (c.outStarts.empty()) {
        EXPECT_EQ(out.str(), "");
    }
    EXPECT_EQ(err.str().substr(0, c.errStarts.size()), c.errStarts);
    if (c.errStarts.empty()) {
        EXPECT_EQ(err.str(), "");
    } else {
        // In these cases the reason is followed by the usage text, which must begin on a line of
        // its own.
        EXPECT_NE(err.str().find("\nUsage: zeltrik [options]\n"), std::string::npos) << err.str();
    }
}

// Starts from the program's own version constant, so a new version needs no change here.
const std::string kVersionLine = std::string("zeltrik ") + kProgramVersion + "\n";

// Help and version end with status 0 and write to standard output; mistakes end with 2 and write
// to standard error. Help wins even when -v comes first, and an unknown option is reported ahead
// of --list-ports or a stray argument. The idle time runs from 1 to 86400 seconds: 86400 passes, 0
// and 86401 are refused. Headless needs a tool that puts something out, and it excludes --trend,
// which needs a window.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Parse,
    testing::Values(
        ParseCase{"Nothing", {}, true, 0, "", ""},
        ParseCase{"LongHelp", {"--help"}, false, 0, "Usage: zeltrik [options]\n", ""},
        ParseCase{"ShortHelp", {"-h"}, false, 0, "Usage: zeltrik [options]\n", ""},
        ParseCase{"LongVersion", {"--version"}, false, 0, kVersionLine, ""},
        ParseCase{"ShortVersion", {"-v"}, false, 0, kVersionLine, ""},
        ParseCase{"HelpWinsOverVersion", {"-v", "-h"}, false, 0, "Usage: zeltrik [options]\n", ""},
        ParseCase{"UnknownLongOption", {"--bogus"}, false, 2, "", "zeltrik: Unknown option 'bogus'."},
        ParseCase{"UnknownShortOption", {"-x"}, false, 2, "", "zeltrik: Unknown option 'x'."},
        ParseCase{"ListPortsTakesNoValue",
                  {"--list-ports=COM1"},
                  false,
                  2,
                  "",
                  "zeltrik: Unexpected value after '--list-ports'."},
        ParseCase{"UnknownOptionBeforeListPorts",
                  {"--bogus", "--list-ports"},
                  false,
                  2,
                  "",
                  "zeltrik: Unknown option 'bogus'."},
        ParseCase{
            "UnknownOptionBeforeAStrayArgument", {"--bogus", "COM1"}, false, 2, "", "zeltrik: Unknown option 'bogus'."},
        ParseCase{"Record", {"--record", testing::TempDir() + "command_line_record.csv"}, true, 0, "", "", false, true},
        ParseCase{"RecordWithoutFile", {"--record"}, false, 2, "", "zeltrik: Missing value after '--record'."},
        ParseCase{"Trend", {"--trend"}, true, 0, "", "", true, false},
        ParseCase{"HeadlessWithoutATool",
                  {"--headless"},
                  false,
                  2,
                  "",
                  "zeltrik: nothing would come out of --headless: name a tool such as --record, --scpi, "
                  "--vxi11, --metrics, --web, --sequence or --mqtt."},
        ParseCase{"HeadlessWithTrend",
                  {"--headless", "--trend", "--scpi", "0"},
                  false,
                  2,
                  "",
                  "zeltrik: --trend needs a window; --headless has none."},
        ParseCase{"HeadlessWithScpi", {"--headless", "--scpi", "5025"}, true, 0, "", ""},
        ParseCase{"HeadlessWithVxi11", {"--headless", "--vxi11", "0"}, true, 0, "", ""},
        ParseCase{"Vxi11WithoutValue", {"--vxi11"}, false, 2, "", "zeltrik: Missing value after '--vxi11'."},
        ParseCase{"Vxi11WithoutPort",
                  {"--vxi11", "0.0.0.0"},
                  false,
                  2,
                  "",
                  "zeltrik: --vxi11: \"0.0.0.0\": the port must be a number from 0 to 65535"},
        ParseCase{"ScpiWithoutValue", {"--scpi"}, false, 2, "", "zeltrik: Missing value after '--scpi'."},
        ParseCase{"ScpiBadPort",
                  {"--scpi", "localhost"},
                  false,
                  2,
                  "",
                  "zeltrik: --scpi: \"localhost\": the port must be a number from 0 to 65535"},
        ParseCase{"ScpiBareIpv6",
                  {"--scpi", "::1:5025"},
                  false,
                  2,
                  "",
                  "zeltrik: --scpi: \"::1:5025\": an IPv6 address goes in brackets"},
        ParseCase{"ScpiIdle", {"--scpi", "0", "--scpi-idle", "86400"}, true, 0, "", ""},
        ParseCase{"ScpiIdleWithoutScpi", {"--scpi-idle", "60"}, false, 2, "", "zeltrik: --scpi-idle needs --scpi."},
        ParseCase{"ScpiIdleZero",
                  {"--scpi", "0", "--scpi-idle", "0"},
                  false,
                  2,
                  "",
                  "zeltrik: --scpi-idle: \"0\" is no whole number of seconds from 1 to 86400."},
        ParseCase{"ScpiIdleTooLong",
                  {"--scpi", "0", "--scpi-idle=86401"},
                  false,
                  2,
                  "",
                  "zeltrik: --scpi-idle: \"86401\" is no whole number"},
        ParseCase{"ScpiIdleNoNumber",
                  {"--scpi", "0", "--scpi-idle", "10m"},
                  false,
                  2,
                  "",
                  "zeltrik: --scpi-idle: \"10m\" is no whole number"}),
    [](const auto& info) { return std::string(info.param.name); });

// A command line with arguments that are no options. The run goes on, so err holds the complete
// expected text and not just its beginning.
struct StrayCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string err;
    bool trend = false;
};

class Stray : public testing::TestWithParam<StrayCase> {};

// Unlike an unknown option, a stray argument does not stop the program: it costs one line on
// standard error and the other options keep their effect.
TEST_P(Stray, IsIgnoredWithALineNamingItAndThePanelRuns) {
    const StrayCase& c = GetParam();
    std::vector<std::string> arguments{"/usr/bin/zeltrik"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    std::ostringstream out;
    std::ostringstream err;
    const ParsedCommandLine parsed = ParseCommandLine(arguments, out, err);
    ASSERT_TRUE(parsed.run.has_value()) << err.str();
    EXPECT_EQ(parsed.run->trend, c.trend);
    EXPECT_EQ(out.str(), "");
    // An exact comparison, so it also fixes the number of lines and their order, and rules out a
    // usage text after them.
    EXPECT_EQ(err.str(), c.err);
}

// The expected line is this text, the argument as given, and kWhy. For COM1 that makes "zeltrik:
// ignoring the argument 'COM1': the panel takes only options (see --help)".
const std::string kIgnoring = "zeltrik: ignoring the argument '";
const std::string kWhy = "': the panel takes only options (see --help)\n";

// Two strays give two lines in the order given, and "b c" remains one argument in spite of its
// space. After "--" even "--trend" is a plain argument: it is named as ignored, and the trend
// stays off.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Stray,
    testing::Values(StrayCase{"PortName", {"COM1"}, kIgnoring + "COM1" + kWhy},
                    StrayCase{"BesideAnOption", {"COM1", "--trend"}, kIgnoring + "COM1" + kWhy, true},
                    StrayCase{"Two", {"a", "b c"}, kIgnoring + "a" + kWhy + kIgnoring + "b c" + kWhy},
                    StrayCase{"AfterTheEndOfOptions", {"--", "--trend"}, kIgnoring + "--trend" + kWhy}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineHelp, NamesEveryOption) {
    std::ostringstream out;
    std::ostringstream err;
    ParseCommandLine({"zeltrik", "--help"}, out, err);
    // Each entry includes the placeholder for its value, so a changed placeholder fails as well as
    // a lost option. The order of the options in the text is not checked.
    for (const char* option : {"-h, --help",
                               "-v, --version",
                               "--record <FILE>",
                               "--trend",
                               "--scpi <[ADDRESS:]PORT>",
                               "--metrics <[ADDRESS:]PORT>",
                               "--web <[ADDRESS:]PORT>",
                               "--sequence <FILE>",
                               "--repeat <N>",
                               "--headless",
                               "--list-ports",
                               "--scpi-idle <SECONDS>",
                               "--vxi11 <[ADDRESS:]PORT>",
                               "--mqtt <URL>",
                               "--mqtt-ca <FILE>",
                               "--mqtt-password-file <FILE>",
                               "--mqtt-id <ID>",
                               "--mqtt-forget",
                               "--max-voltage <V>",
                               "--max-current <A>",
                               "--max-power <W>",
                               "--options <FILE>",
                               "--slew <V/s>",
                               "--watchdog <SECONDS>",
                               "--output-off-at-start",
                               "--output-off-at-exit",
                               "--no-announce"})
        EXPECT_NE(out.str().find(option), std::string::npos) << option << " missing from\n" << out.str();
}

TEST(CommandLineAnnounce, OnUnlessTurnedOff) {
    // The two command lines differ only in the last argument, so the difference in announce can
    // come from nothing else.
    for (const auto& [arguments, announce] :
         {std::pair{std::vector<std::string>{"zeltrik", "--scpi", "0"}, true},
          std::pair{std::vector<std::string>{"zeltrik", "--scpi", "0", "--no-announce"}, false}}) {
        std::ostringstream out;
        std::ostringstream err;
        const ParsedCommandLine parsed = ParseCommandLine(arguments, out, err);
        ASSERT_TRUE(parsed.run.has_value()) << err.str();
        // The last argument tells the two cases apart in a failure message: "0" or
        // "--no-announce".
        EXPECT_EQ(parsed.run->announce, announce) << arguments.back();
    }
}

// A value as typed after --scpi= and the listening address that must come out of it.
struct ListenCase {
    const char* value;
    scpi::ListenAddress where;
};

class ScpiListen : public testing::TestWithParam<ListenCase> {};

TEST_P(ScpiListen, ReachesTheRunWithTheHeadlessChoice) {
    const ListenCase& c = GetParam();
    std::ostringstream out;
    std::ostringstream err;
    // Uses the attached form with "=", while the other tests of --scpi pass the value as a
    // separate argument.
    const ParsedCommandLine parsed =
        ParseCommandLine({"/usr/bin/zeltrik", "--headless", std::string("--scpi=") + c.value}, out, err);
    ASSERT_TRUE(parsed.run.has_value()) << err.str();
    EXPECT_TRUE(parsed.run->headless);
    EXPECT_EQ(parsed.run->scpi, c.where);
    EXPECT_EQ(err.str(), "");
}

// An idle time that was not given must stay unset and not turn into a number here, so that whoever
// receives the run can tell "not asked for" from a chosen value.
TEST(ScpiIdleOption, ReachesTheRunOrLeavesTheGatewaysOwn) {
    std::ostringstream out;
    std::ostringstream err;
    const ParsedCommandLine given =
        ParseCommandLine({"zeltrik", "--headless", "--scpi", "0", "--scpi-idle", "30"}, out, err);
    ASSERT_TRUE(given.run.has_value()) << err.str();
    EXPECT_EQ(given.run->scpiIdle, std::chrono::seconds(30));
    // The streams are shared with the first call. That does no harm, since they serve only as
    // failure text here.
    const ParsedCommandLine none = ParseCommandLine({"zeltrik", "--headless", "--scpi", "0"}, out, err);
    ASSERT_TRUE(none.run.has_value()) << err.str();
    EXPECT_EQ(none.run->scpiIdle, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Values, ScpiListen,
                         testing::Values(ListenCase{"5025", {"127.0.0.1", 5025, false}},
                                         ListenCase{"0", {"127.0.0.1", 0, false}},
                                         ListenCase{"0.0.0.0:5025", {"0.0.0.0", 5025, true}},
                                         ListenCase{"[::1]:6000", {"::1", 6000, true}}));

// One command line together with the sequence file it may name. The expected error is the whole of
// standard error, with FILE in it replaced by the real path.
struct SequenceCase {
    const char* name;
    std::vector<std::string> arguments;  // "FILE" stands for the sequence file
    const char* fileText;
    int status;  // 0: runs
    std::string errIs;
    // A sequence plays once when --repeat is not given.
    int repeat = 1;
};

class SequenceOptions : public testing::TestWithParam<SequenceCase> {};

TEST_P(SequenceOptions, ReadTheFileBeforeTheRunOrEndWithStatus2) {
    const SequenceCase& c = GetParam();
    // One file a case: ctest runs the cases side by side.
    const std::string path = testing::TempDir() + "command_line_sequence_" + c.name + ".csv";
    // The stream is a temporary, closed at the end of the statement, so the parser finds the
    // complete text. Binary mode keeps the bytes as written.
    std::ofstream(path, std::ios::binary) << c.fileText;
    std::ostringstream out;
    std::ostringstream err;
    const ParsedCommandLine parsed = ParseCommandLine(WithFile(c.arguments, path), out, err);
    // Puts the path into the expected text and takes it from index 1, behind the program's name.
    // For a case that runs, the text is empty and so must be the error stream.
    EXPECT_EQ(err.str(), WithFile({c.errIs}, path)[1]);
    EXPECT_EQ(out.str(), "");
    if (c.status != 0) {
        EXPECT_FALSE(parsed.run);
        EXPECT_EQ(parsed.exitStatus, c.status);
    } else {
        // Both are asserted before use: a run without a sequence would otherwise be dereferenced
        // below.
        ASSERT_TRUE(parsed.run);
        ASSERT_TRUE(parsed.run->sequence);
        EXPECT_EQ(parsed.run->sequence->file, path);
        // The cases that run all use kTwoSteps, so the count is fixed: the header line is no step.
        EXPECT_EQ(parsed.run->sequence->steps.size(), 2u);
        EXPECT_EQ(parsed.run->sequence->repeat, c.repeat);
    }
    std::remove(path.c_str());
}

constexpr const char* kTwoSteps = "dwell_s,voltage_V,current_A\n1,5,1\n1,6,1\n";
// Follows the reason when an option is misused. A sequence file that is unreadable or refused
// gives its reason alone, because the usage text would not help there.
const std::string kUsageLine = "Usage: zeltrik [options]\n";

// The repeat count runs from 1 to 9999: 9999 passes, 0 and 10000 are refused, and so is "2x",
// whose leading digit is not enough. A sequence counts as a tool, so --headless is content with
// it. Faults in the file are told with line, column, column name and the text found. The bench
// maximum is applied while the file is read, so a step that is too high ends the program before
// anything runs.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, SequenceOptions,
    testing::Values(
        SequenceCase{"Windowed", {"--sequence", "FILE"}, kTwoSteps, 0, ""},
        SequenceCase{"HeadlessWithNoOtherTool", {"--headless", "--sequence", "FILE"}, kTwoSteps, 0, ""},
        SequenceCase{"Repeated", {"--sequence=FILE", "--repeat", "9999"}, kTwoSteps, 0, "", 9999},
        // A file's name right after an option with a value is that value.
        SequenceCase{"ValueLooksLikeAnOption", {"--repeat", "2", "--sequence", "FILE"}, kTwoSteps, 0, "", 2},
        SequenceCase{"RepeatWithoutSequence",
                     {"--repeat", "2"},
                     kTwoSteps,
                     2,
                     "zeltrik: --repeat needs --sequence.\n" + kUsageLine},
        SequenceCase{"RepeatZero",
                     {"--sequence", "FILE", "--repeat", "0"},
                     kTwoSteps,
                     2,
                     "zeltrik: --repeat: \"0\" is no whole number from 1 to 9999.\n" + kUsageLine},
        SequenceCase{"RepeatTooMany",
                     {"--sequence", "FILE", "--repeat", "10000"},
                     kTwoSteps,
                     2,
                     "zeltrik: --repeat: \"10000\" is no whole number from 1 to 9999.\n" + kUsageLine},
        SequenceCase{"RepeatNoNumber",
                     {"--sequence", "FILE", "--repeat", "2x"},
                     kTwoSteps,
                     2,
                     "zeltrik: --repeat: \"2x\" is no whole number from 1 to 9999.\n" + kUsageLine},
        SequenceCase{"FileRefused",
                     {"--headless", "--sequence", "FILE"},
                     "dwell_s,voltage_V,current_A\n1,5,1\n1,x,1\n",
                     2,
                     "zeltrik: FILE: line 3, column 2 (voltage_V): not a number: \"x\"\n"},
        SequenceCase{"AboveTheBenchMaximum",
                     {"--max-voltage", "5.5", "--sequence", "FILE"},
                     kTwoSteps,
                     2,
                     "zeltrik: FILE: line 3, column 2 (voltage_V): above the bench maximum of 5.5 V: \"6\"\n"},
        SequenceCase{"NoSuchFile",
                     {"--sequence", "/nonexistent/steps.csv"},
                     kTwoSteps,
                     2,
                     "zeltrik: /nonexistent/steps.csv: the file cannot be read\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTools, RecordAndTrendReachTheRunAndTheFileIsReadyToAppendTo) {
    const std::string path = testing::TempDir() + "command_line_ready.csv";
    // Clears what an earlier run may have left, so that finding the file below proves this parse
    // made it.
    std::remove(path.c_str());
    std::ostringstream out;
    std::ostringstream err;
    const ParsedCommandLine parsed = ParseCommandLine({"zeltrik", "--trend", "--record", path}, out, err);
    ASSERT_TRUE(parsed.run);
    EXPECT_EQ(parsed.run->record, path);
    EXPECT_TRUE(parsed.run->trend);
    // Opening for reading creates nothing, so success shows that the file was already made during
    // parsing and not left for the first reading.
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.is_open());
    std::remove(path.c_str());

    // A bare command line right after a full one shows that neither choice carries over from one
    // parse to the next.
    const ParsedCommandLine plain = ParseCommandLine({"zeltrik"}, out, err);
    ASSERT_TRUE(plain.run);
    EXPECT_EQ(plain.run->record, "");
    EXPECT_FALSE(plain.run->trend);
}

TEST(CommandLineTools, ARecordFileThatCannotBeOpenedEndsTheRunWithStatus2) {
    // The folder in this path is not created, so opening the file for writing has to fail.
    const std::string path = testing::TempDir() + "missing-directory/readings.csv";
    std::ostringstream out;
    std::ostringstream err;
    const ParsedCommandLine parsed = ParseCommandLine({"zeltrik", "--record", path}, out, err);
    EXPECT_FALSE(parsed.run);
    EXPECT_EQ(parsed.exitStatus, 2);
    // The reason names the folder as the cause, and no usage text follows: the option itself was
    // used correctly.
    EXPECT_EQ(err.str(), "zeltrik: Cannot write " + path + " (its folder does not exist)\n");
    EXPECT_EQ(out.str(), "");
}

// One way of giving --audit. A null error means that the run goes on with the file open; otherwise
// the text is the whole of standard error.
struct AuditCase {
    const char* name;
    std::vector<std::string> arguments;  // after the program; "@" stands for the scratch folder
    const char* error;                   // what standard error gets; nullptr: the run goes on
    // Makes the test framework show the case's name in its output in place of the raw bytes of the
    // structure.
    friend void PrintTo(const AuditCase& c, std::ostream* os) { *os << c.name; }
};

class AuditOption : public testing::TestWithParam<AuditCase> {};

TEST_P(AuditOption, OpensTheFileAtTheStartOrSaysWhyNot) {
    const AuditCase& c = GetParam();
    // One folder each: the cases run at once.
    const std::string dir = testing::TempDir() + "command_line_audit_" + c.name;
    // Removes leftovers first, so an audit file found afterwards was made by this case.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<std::string> arguments{"zeltrik"};
    for (std::string a : c.arguments) {
        // Replaces one "@" in each argument, wherever it stands, so both the separate form and
        // "--audit=@/audit.jsonl" end up in the scratch folder.
        if (const std::size_t at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir);
        arguments.push_back(a);
    }
    std::ostringstream out;
    std::ostringstream err;
    const ParsedCommandLine parsed = ParseCommandLine(arguments, out, err);
    if (c.error) {
        EXPECT_FALSE(parsed.run);
        EXPECT_EQ(parsed.exitStatus, 2);
        std::string expected = c.error;
        // The expected message carries the same mark and needs the same folder put in before it
        // can be compared.
        if (const std::size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, dir);
        EXPECT_EQ(err.str(), expected);
    } else {
        ASSERT_TRUE(parsed.run) << err.str();
        ASSERT_TRUE(parsed.run->auditFile);
        EXPECT_EQ(parsed.run->auditFile->Path(), dir + "/audit.jsonl");
        // The file must exist as soon as parsing is done, so a target that cannot be written is
        // known before the run starts.
        EXPECT_TRUE(std::filesystem::exists(dir + "/audit.jsonl"));
        EXPECT_EQ(err.str(), "");
    }
    std::filesystem::remove_all(dir);
}

// The row with --record has a mark in two arguments and relies on the replacement being made in
// each. A folder that does not exist gives only the reason, while a forgotten value is a misuse of
// the option and brings the usage line too.
INSTANTIATE_TEST_SUITE_P(
    CommandLineTools, AuditOption,
    testing::Values(
        AuditCase{"AFile", {"--audit", "@/audit.jsonl"}, nullptr},
        AuditCase{"WithEquals", {"--audit=@/audit.jsonl"}, nullptr},
        AuditCase{"BesideTheOtherTools", {"--record", "@/r.csv", "--audit", "@/audit.jsonl"}, nullptr},
        AuditCase{"InAMissingFolder",
                  {"--audit", "@/missing/audit.jsonl"},
                  "zeltrik: Cannot write @/missing/audit.jsonl (its folder does not exist)\n"},
        AuditCase{"WithoutAFile", {"--audit"}, "zeltrik: Missing value after '--audit'.\nUsage: zeltrik [options]\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The name as the user's shell gave it, byte for byte, though it is no UTF-8.
TEST(CommandLineTools, ARecordFileNameThatIsNotUtf8KeepsItsBytes) {
    const std::string dir = testing::TempDir() + "command_line_bytes";
    std::filesystem::create_directories(dir);
    // The same name in both spellings, as an argument of its own and attached with "=", since the
    // two may be taken apart differently. The byte 0xff cannot occur in UTF-8, so a detour through
    // text decoding would change it.
    for (const std::vector<std::string>& given :
         {std::vector<std::string>{"--record", dir + "/\xff.csv"}, {"--record=" + dir + "/\xff.csv"}}) {
        // Emptied for each spelling; otherwise the file made by the first would satisfy the check
        // for the second.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::vector<std::string> arguments{"zeltrik"};
        arguments.insert(arguments.end(), given.begin(), given.end());
        std::ostringstream out;
        std::ostringstream err;
        const ParsedCommandLine parsed = ParseCommandLine(arguments, out, err);
        ASSERT_TRUE(parsed.run) << err.str();
        EXPECT_EQ(parsed.run->record, dir + "/\xff.csv");
        // Lists the whole folder and not just the expected name, so a file made under an altered
        // name shows up as well.
        std::vector<std::string> made;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) made.push_back(entry.path().filename());
        EXPECT_EQ(made, std::vector<std::string>{"\xff.csv"});
    }
    std::filesystem::remove_all(dir);
}

// A FIFO, a pipe, a terminal: --record /dev/stdout | cat is a live feed.
TEST(CommandLineTools, ARecordTargetThatCannotSeekIsTakenWithItsHeaderAndKeptOpen) {
    int ends[2];
    // Non-blocking ends keep a failure from hanging the test: if nothing was written, the read
    // below returns -1 at once and the assertion reports it.
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    std::ostringstream out;
    std::ostringstream err;
    // Names the pipe's writing end as a path, so it can be passed to --record like a file. It
    // works only while ends[1] is open in this process.
    const std::string path = "/proc/self/fd/" + std::to_string(ends[1]);
    const ParsedCommandLine parsed = ParseCommandLine({"zeltrik", "--record", path}, out, err);
    ASSERT_TRUE(parsed.run) << err.str();
    EXPECT_EQ(err.str(), "");
    ASSERT_TRUE(parsed.run->recordFile);
    const auto cycle = FullCycle();
    // Writes through the file that parsing opened and handed over in the run, not through a newly
    // opened one.
    EXPECT_TRUE(parsed.run->recordFile->Write(cycle));
    char buffer[1024];
    // One read is enough: the header and the row are already waiting in the pipe, and the buffer
    // has room for both.
    const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
    ASSERT_GT(got, 0);
    // The header came from parsing and the row from the Write above. Opening the target once to
    // test it and again to record would have put a second header in front of the row.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), CsvHeaderLine() + CsvRow(cycle))
        << "one header: the target is opened once";
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(CommandLineTools, AFifoThatNoProgramReadsEndsTheRunAtOnceWithTheReason) {
    const std::string path = testing::TempDir() + "command_line_fifo";
    // mkfifo fails when the path already exists, so a leftover from an earlier run has to go
    // first.
    std::remove(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::ostringstream out;
    std::ostringstream err;
    // Opening a FIFO for writing normally blocks until a reader comes. There is none here, so a
    // parser that waited would hang on this line and not return with a status.
    const ParsedCommandLine parsed = ParseCommandLine({"zeltrik", "--record", path}, out, err);
    EXPECT_FALSE(parsed.run);
    EXPECT_EQ(parsed.exitStatus, 2);
    EXPECT_EQ(err.str(), "zeltrik: Cannot write " + path + " (no program reads from it)\n");
    std::remove(path.c_str());
}

TEST(CommandLineTools, HelpNeitherRecordsNorCreatesTheFile) {
    const std::string path = testing::TempDir() + "command_line_help.csv";
    std::remove(path.c_str());
    std::ostringstream out;
    std::ostringstream err;
    // --record stands ahead of --help on purpose: the file must not be opened as soon as its
    // option is met, but only once it is clear that the program will run.
    EXPECT_FALSE(ParseCommandLine({"zeltrik", "--record", path, "--help"}, out, err).run);
    // A stream opened for reading does not create its file, so the check cannot produce what it
    // looks for.
    EXPECT_FALSE(std::ifstream(path).is_open());
}

}  // namespace

namespace {

TEST(ListPorts, TellsWhatEachOfTheFourNamesOpensAndEnds) {
    // Points the loader at the modules of this build, and must do so before the parse, which
    // produces the whole listing.
    SetModuleFolders({QStringLiteral(ZELTRIK_BUILT_MODULES)});
    std::ostringstream out;
    std::ostringstream err;

    const ParsedCommandLine parsed = ParseCommandLine({"zeltrik", "--list-ports"}, out, err);

    EXPECT_FALSE(parsed.run.has_value());
    // Listing the ports is an answer and not a run, so it ends with 0 just as help does.
    EXPECT_EQ(parsed.exitStatus, 0);
    // Each name starts a line, the first one included.
    std::string lines = "\n";
    lines += out.str();
    // The newline in front and the two spaces behind tie each name to the start of its line and to
    // its own column; a mention within another line's description would not match.
    for (const char* name : {"\nCOM1  ", "\nCOM2  ", "\nCOM3  ", "\nCOM4  "})
        EXPECT_NE(lines.find(name), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "");
}

}  // namespace

namespace {

// One set of safety options, from the command line, from an options file or from both, and what
// the run must then hold. The defaults describe a run with no limit set, so a row names only what
// it changes.
struct MaximaCase {
    const char* name;
    std::vector<std::string> arguments;  // "FILE" stands for the options file
    std::string fileText;
    std::string errStarts;  // empty: runs
    // Voltage, current and power in this order, each unset unless it was given.
    safety::Maxima maxima = {};
    // Unset both when the option is absent and when it is "inf": an infinite slew is the same as
    // no limit.
    std::optional<double> slew = std::nullopt;
    std::optional<int> watchdogSeconds = std::nullopt;
    bool offAtStart = false;
    bool offAtExit = false;
};

class SafetyOptions : public testing::TestWithParam<MaximaCase> {};

TEST_P(SafetyOptions, ReachTheRunOrEndWithStatus2AndTheReason) {
    const MaximaCase& c = GetParam();
    const std::string path = testing::TempDir() + "command_line_options_" + c.name;
    // Written for each case, even one that does not name it; only --options FILE makes the parser
    // read it.
    std::ofstream(path, std::ios::binary) << c.fileText;
    std::ostringstream out;
    std::ostringstream err;
    const ParsedCommandLine parsed = ParseCommandLine(WithFile(c.arguments, path), out, err);
    const std::string expected = WithFile({c.errStarts}, path)[1];
    // Compares the beginning only, so a row may stop before the usage text or before the rest of a
    // long reason. For a case that runs, the expected text is empty and this line proves nothing;
    // the check that the stream is empty comes below.
    EXPECT_EQ(err.str().substr(0, expected.size()), expected);
    if (c.errStarts.empty()) {
        ASSERT_TRUE(parsed.run) << err.str();
        EXPECT_EQ(parsed.run->maxima, c.maxima);
        EXPECT_EQ(parsed.run->slew, c.slew);
        EXPECT_EQ(parsed.run->outputOffAtStart, c.offAtStart);
        EXPECT_EQ(parsed.run->outputOffAtExit, c.offAtExit);
        const auto& watchdog = parsed.run->watchdog;
        // Turns the duration into an optional whole number of seconds, so an absent watchdog
        // compares equal to an absent expectation and does not read as 0.
        EXPECT_EQ(watchdog ? std::optional<int>(static_cast<int>(watchdog->count())) : std::nullopt, c.watchdogSeconds);
        EXPECT_EQ(err.str(), "");
    } else {
        EXPECT_FALSE(parsed.run);
        EXPECT_EQ(parsed.exitStatus, 2);
    }
    std::remove(path.c_str());
}

// In an options file, "#" lines and blank lines are skipped, and spaces around "=" and a carriage
// return at the end are tolerated. The command line wins whatever the order: --max-voltage 5
// stands before the file's 12 and stays 5. Only the five named keys are accepted, so scpi is
// refused although it is an option. A bad value from a file is reported under its option's name.
// The large file has 1 + 65536 + 1 = 65538 bytes, over 64 KiB, and holds just a comment, so its
// size alone is the reason for refusal.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, SafetyOptions,
    testing::Values(
        MaximaCase{"None", {}, "", "", {}},
        MaximaCase{
            "AllThree", {"--max-voltage", "12", "--max-current=1.5", "--max-power", "60"}, "", "", {12.0, 1.5, 60.0}},
        MaximaCase{"VoltageAboveTheSupplys",
                   {"--max-voltage", "99.5"},
                   "",
                   "zeltrik: --max-voltage: \"99.5\" is no number of volts from 0 to 99.\n"},
        MaximaCase{"CurrentNegative",
                   {"--max-current", "-1"},
                   "",
                   "zeltrik: --max-current: \"-1\" is no number of amperes from 0 to 10.\n"},
        MaximaCase{"PowerNoNumber",
                   {"--max-power", "lots"},
                   "",
                   "zeltrik: --max-power: \"lots\" is no number of watts from 0 to 300.\n"},
        MaximaCase{"FromAFile",
                   {"--options", "FILE"},
                   "# the bench\n\nmax-voltage = 12\r\nmax-power=60\n",
                   "",
                   {12.0, std::nullopt, 60.0}},
        MaximaCase{"TheCommandLineWinsOverTheFile",
                   {"--max-voltage", "5", "--options=FILE"},
                   "max-voltage=12\n",
                   "",
                   {5.0, std::nullopt, std::nullopt}},
        MaximaCase{"FileWithAnUnknownKey",
                   {"--options", "FILE"},
                   "max-voltage=12\nmax-volts=5\n",
                   "zeltrik: FILE: line 2: unknown key \"max-volts\" (the keys are max-voltage, max-current, "
                   "max-power, slew or watchdog)\n"},
        MaximaCase{"FileWithAnOptionThatIsNoKey",
                   {"--options", "FILE"},
                   "scpi=0.0.0.0:5025\n",
                   "zeltrik: FILE: line 1: unknown key \"scpi\""},
        MaximaCase{
            "FileWithNoValue", {"--options", "FILE"}, "max-voltage\n", "zeltrik: FILE: line 1: no \"key=value\""},
        MaximaCase{"FileWithABadValue",
                   {"--options", "FILE"},
                   "max-current=11\n",
                   "zeltrik: --max-current: \"11\" is no number of amperes from 0 to 10.\n"},
        MaximaCase{"Slew", {"--slew", "2.5"}, "", "", {}, 2.5},
        MaximaCase{"SlewInfinite", {"--slew=inf"}, "", "", {}, std::nullopt},
        MaximaCase{"SlewFromAFile", {"--options", "FILE"}, "slew=0.5\n", "", {}, 0.5},
        MaximaCase{"SlewTooSlow",
                   {"--slew", "0.001"},
                   "",
                   "zeltrik: --slew: \"0.001\" is neither INF nor a number of V/s from 0.01 to 1000.\n"},
        MaximaCase{"SlewTooFast", {"--slew", "1001"}, "", "zeltrik: --slew: \"1001\" is neither INF"},
        MaximaCase{"SlewNoNumber", {"--slew", "fast"}, "", "zeltrik: --slew: \"fast\" is neither INF"},
        MaximaCase{"WatchdogFromAFile", {"--options", "FILE"}, "watchdog=30\n", "", {}, std::nullopt, 30},
        MaximaCase{"Watchdog", {"--watchdog", "3600"}, "", "", {}, std::nullopt, 3600},
        MaximaCase{"WatchdogZero",
                   {"--watchdog", "0"},
                   "",
                   "zeltrik: --watchdog: \"0\" is no whole number of seconds from 1 to 3600.\n"},
        MaximaCase{"WatchdogTooLong", {"--watchdog=3601"}, "", "zeltrik: --watchdog: \"3601\" is no whole number"},
        MaximaCase{"WatchdogFraction", {"--watchdog", "1.5"}, "", "zeltrik: --watchdog: \"1.5\" is no whole number"},
        MaximaCase{"OutputOffAtStart", {"--output-off-at-start"}, "", "", {}, std::nullopt, std::nullopt, true},
        MaximaCase{"OutputOffAtBothEnds",
                   {"--output-off-at-exit", "--output-off-at-start"},
                   "",
                   "",
                   {},
                   std::nullopt,
                   std::nullopt,
                   true,
                   true},
        MaximaCase{"NoSuchFile",
                   {"--options", "/nonexistent/zeltrik.options"},
                   "",
                   "zeltrik: /nonexistent/zeltrik.options: the file cannot be read\n"},
        MaximaCase{"FileTooLarge",
                   {"--options", "FILE"},
                   "#" + std::string(64 * 1024, ' ') + "\n",
                   "zeltrik: FILE: the file is larger than 64 KiB\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

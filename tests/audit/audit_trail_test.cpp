// The audit trail over the session: one line for each change asked, named by
// who asked it, into a file that may fail or hold a line cut short.
#include "audit/audit_trail.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/file_size_limit.h"
#include "fakes/scratch_dir.h"
#include "supply/session_fixture.h"

namespace {

using nlohmann::json;

// Binary mode keeps the bytes as they are in the file, which the tests on sizes and on "\r\n"
// depend on. A file that cannot be opened reads as empty text.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class AuditTrailTest : public SessionTest {
public:
    // The trail starts only when a test calls this, so a test can first feed the session readings
    // or leave a cut line in the file. The same err takes the trail's messages and, with
    // toJournal, its lines as well.
    void Follow(bool toJournal = false) { audit.emplace(LineFile::Open(path, {}), session, err, toJournal); }
    // The lines of the file, each parsed.
    std::vector<json> Lines() {
        // json::parse throws on a line that is not complete JSON, so a damaged line fails the test
        // here. A carriage return that getline leaves at the end does no harm, being white space
        // to JSON.
        std::vector<json> lines;
        std::istringstream text(ReadAll(path));
        for (std::string line; std::getline(text, line);) lines.push_back(json::parse(line));
        return lines;
    }

    // Must stand before path, whose initializer uses it.
    ScratchDir dir;
    std::string path = dir / "audit.jsonl";
    std::ostringstream err;
    // Declared last so that it is destroyed first: it was given err and the session, and both must
    // outlive it. The session belongs to the base class and goes after all the members here.
    std::optional<AuditTrail> audit;
};

struct ChangeCase {
    const char* name;
    // Gets the fixture itself, since a case may have to close the port, name a client or tick
    // besides asking for its change.
    std::function<void(AuditTrailTest&)> ask;
    std::string origin;
    std::string text;
    std::string outcome;
    // A json rather than a string, so that nullptr can stand for the null of a change that was
    // sent.
    json reason;
    friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
};

class AuditedChanges : public AuditTrailTest, public testing::WithParamInterface<ChangeCase> {};

// Asks for one change after the trail has started and expects exactly one line for it, whether it
// was sent, refused or failed. The empty err shows that the trail had nothing to say and did not
// copy its line there.
TEST_P(AuditedChanges, GetOneLineEachWithWhoAskedAndWhatBecameOfIt) {
    const ChangeCase& c = GetParam();
    Follow();
    c.ask(*this);
    const std::vector<json> lines = Lines();
    ASSERT_EQ(lines.size(), 1u) << ReadAll(path);
    EXPECT_EQ(lines[0]["origin"], c.origin);
    EXPECT_EQ(lines[0]["text"], c.text);
    EXPECT_EQ(lines[0]["outcome"], c.outcome);
    EXPECT_EQ(lines[0]["reason"], c.reason);
    EXPECT_EQ(err.str(), "");
}

using supply::Key;
using supply::Origin;
using supply::OriginKind;

// The text is the command as it would go out, so a typed "5" is logged as SV 05.00; only typed
// text that makes no number is logged as it was typed. A client without a name appears as "network
// client" and its number.
INSTANTIATE_TEST_SUITE_P(
    Audit, AuditedChanges,
    testing::Values(
        ChangeCase{
            "ATypedSetpoint",
            [](AuditTrailTest& t) { t.session.SetTyped(setpoint::Kind::OutputVoltage, "5", supply::kTypedField); },
            "field V", "SV 05.00", "sent", nullptr},
        ChangeCase{"APanelKey", [](AuditTrailTest& t) { t.session.Press(Key::Output, supply::kPanelKey); }, "key I/O",
                   "KO", "sent", nullptr},
        ChangeCase{"TheEncoder", [](AuditTrailTest& t) { t.session.Press(Key::CurrentLimitUp, supply::kPanelKey); },
                   "encoder up (I)", supply::SpecOf(Key::CurrentLimitUp).line, "sent", nullptr},
        ChangeCase{
            "TypedTextThatIsNoNumber",
            [](AuditTrailTest& t) { t.session.SetTyped(setpoint::Kind::CurrentLimit, "-1e39\"", supply::kTypedField); },
            "field I", "-1e39\"", "refused", "not a number that can be sent"},
        ChangeCase{"TheOutputBeforeAnyStatus", [](AuditTrailTest& t) { t.session.SetOutput(true, kClientA); },
                   "network client 1", "KO", "refused", "the supply has not reported its output state"},
        ChangeCase{"AFailedSend",
                   [](AuditTrailTest& t) {
                       // With the port closed the key is accepted but its send cannot work, which
                       // is "failed" and not "refused".
                       ClosePort(t.Com2);
                       t.session.Press(Key::Save, supply::kPanelKey);
                   },
                   "key Save", "EEP", "failed", "no port is open"},
        ChangeCase{"ANamedClientsLine",
                   [](AuditTrailTest& t) {
                       // The name comes from a function and takes the place of "network client 1"
                       // in the line. The tick afterwards gives the session its turn to send what
                       // the client asked.
                       t.session.Name(kClientA, [] { return std::string("scpi 127.0.0.1:5025"); });
                       t.session.Press(Key::Norm, kClientA);
                       t.Tick();
                   },
                   "scpi 127.0.0.1:5025", "KN", "sent", nullptr},
        ChangeCase{"ALineItsClientTookAlong",
                   [](AuditTrailTest& t) {
                       // The client is forgotten before the tick, while its key is not yet sent.
                       // The line must still appear, as refused, and under the client's number.
                       t.session.Press(Key::Fine, kClientB);
                       t.session.Forget(kClientB);
                       t.Tick();
                   },
                   "network client 2", "KF", "refused", "who asked for it has gone"},
        ChangeCase{"ARefusalMadeBeforeTheSession",
                   [](AuditTrailTest& t) { t.session.Refused(kClientA, "VOLT 200", "Data out of range"); },
                   "network client 1", "VOLT 200", "refused", "Data out of range"},
        ChangeCase{"ALineAskedAfterTheClose",
                   [](AuditTrailTest& t) {
                       // A key pressed after the close is still answered with a line, so the trail
                       // has to go on following a closed session.
                       t.session.Close();
                       t.session.Press(Key::Output, supply::kPanelKey);
                   },
                   "key I/O", "KO", "refused", "the program is ending"}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// The kind of an origin that was given no name, and the name the trail must fall back on.
struct KindCase {
    OriginKind kind;
    std::string name;
    friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

class UnnamedOrigins : public AuditTrailTest, public testing::WithParamInterface<KindCase> {};

// The number 3 is given to every kind but may show up only for a network client. The tick is there
// for kinds whose key is not sent at once.
TEST_P(UnnamedOrigins, GoByTheirKind) {
    Follow();
    session.Press(Key::Save, Origin{GetParam().kind, 3});
    Tick();
    const std::vector<json> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["origin"], GetParam().name);
}

// A panel key and a typed field are named by the key pressed, hence "key Save" for both. The other
// kinds go by what they are, without the key.
INSTANTIATE_TEST_SUITE_P(
    Audit, UnnamedOrigins,
    testing::Values(KindCase{OriginKind::PanelKey, "key Save"}, KindCase{OriginKind::TypedField, "key Save"},
                    KindCase{OriginKind::Sequence, "sequence"}, KindCase{OriginKind::NetworkClient, "network client 3"},
                    KindCase{OriginKind::Watchdog, "watchdog"}, KindCase{OriginKind::Protection, "protection"},
                    KindCase{OriginKind::Start, "start"}, KindCase{OriginKind::Exit, "exit"},
                    KindCase{OriginKind::Mqtt, "mqtt"}));

// The second answer arrives between the two changes. The first line must keep 12.0, the voltage
// before its own change, and the second must have 5.0. Power was in neither answer and so is null
// rather than 0.
TEST_F(AuditTrailTest, TheReadingsAreTheSuppliesFromBeforeTheChange) {
    Answer("V12.00\r\nA0.480\r\n" + StatusReply(false));
    Follow();
    session.SetTyped(setpoint::Kind::OutputVoltage, "5", supply::kTypedField);
    Answer("V05.00\r\nA0.200\r\n" + StatusReply(false));
    session.SetTyped(setpoint::Kind::OutputVoltage, "6", supply::kTypedField);
    const std::vector<json> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["before"]["voltage_V"], 12.0);
    EXPECT_EQ(lines[0]["before"]["current_A"], 0.48);
    EXPECT_EQ(lines[0]["before"]["power_W"], nullptr) << "the supply has not sent it";
    EXPECT_EQ(lines[1]["before"]["voltage_V"], 5.0);
}

TEST_F(AuditTrailTest, AFileThatCannotBeWrittenIsSaidOnceAndTheCommandsGoOn) {
    Follow();
    {
        // Lets the file grow to 10 bytes, less than one line needs, so the first write is cut off
        // inside the block. The limit ends with the block.
        const FileSizeLimit full(10);
        session.Press(Key::Norm, supply::kPanelKey);
        session.Press(Key::Fine, supply::kPanelKey);
        session.Press(Key::Save, supply::kPanelKey);
    }
    // The file could be written again by now, but the trail stays silent after its failure: the
    // size below remains 10. The one message in err stands for four keys, and all four commands
    // still reach the port.
    session.Press(Key::Norm, supply::kPanelKey);
    EXPECT_EQ(err.str(), "zeltrik: audit: cannot write " + path + " (File too large); no more lines go into it\n");
    EXPECT_EQ(Commands(), (std::vector<std::string>{"KN", "KF", "EEP", "KN"}));
    EXPECT_EQ(ReadAll(path).size(), 10u) << "nothing more once it failed";
}

// Two keys give three lines: the first change, the failure to write it to the file, then the
// second change, which now goes to the journal alone.
TEST_F(AuditTrailTest, UnderTheJournalEveryLineAlsoGoesToItWhenTheFileHasFailed) {
    Follow(true);
    {
        const FileSizeLimit full(10);
        session.Press(Key::Norm, supply::kPanelKey);
        session.Press(Key::Fine, supply::kPanelKey);
    }
    std::vector<std::string> said;
    std::istringstream text(err.str());
    for (std::string line; std::getline(text, line);) said.push_back(line);
    ASSERT_EQ(said.size(), 3u) << err.str();
    // Ends in a space where the failure message has a colon, so the two kinds of line cannot be
    // taken for each other. What follows it must parse as JSON.
    const std::string prefix = "zeltrik: audit ";
    ASSERT_TRUE(said[0].starts_with(prefix));
    EXPECT_EQ(json::parse(said[0].substr(prefix.size()))["text"], "KN");
    EXPECT_TRUE(said[1].starts_with("zeltrik: audit: cannot write "));
    ASSERT_TRUE(said[2].starts_with(prefix));
    EXPECT_EQ(json::parse(said[2].substr(prefix.size()))["text"], "KF");
}

TEST_F(AuditTrailTest, ALastLineCutShortIsEndedBeforeTheNext) {
    const std::string cut = R"({"time":"2026-12-22T14:03)";
    // The stream is a temporary and closes at the end of this statement, so the bytes are in the
    // file before Follow opens it.
    std::ofstream(path, std::ios::binary) << cut;
    Follow();
    session.Press(Key::Output, supply::kPanelKey);
    const std::string text = ReadAll(path);
    // The cut text is kept and ended with "\r\n". Without that the new object would be joined to
    // it and neither could be parsed; the 2 added below skips these two bytes.
    ASSERT_TRUE(text.starts_with(cut + "\r\n")) << text;
    EXPECT_EQ(json::parse(text.substr(cut.size() + 2))["text"], "KO");
}

}  // namespace

/*
 * Checks what opening a port by index does to the channel, the port and the user's view of a
 * failure. The tests script FakePort's results, open through OpenPortByIndex, and compare the
 * returned code, the COMMIO fields and the calls the fake recorded. OpenShown adds the box and
 * note to that open, while TellOpenFailure gives the note or, without one, the box; tests that
 * call OpenPortByIndex alone show that the open itself stays silent.
 */
#include <ostream>
#include <string>

#include "channel_fixture.h"

namespace {

constexpr unsigned kExclamation = 0x30;

// Takes the DCB by value, so port.built keeps its own flags and only the expected copy is changed.
DCB WithFlowControlCleared(DCB dcb) {
    dcb.fOutxCtsFlow = false;
    dcb.fOutxDsrFlow = false;
    dcb.fOutX = false;
    dcb.fInX = false;
    return dcb;
}

// The fields up to setStateResult script the fakes; those after it are what the open must leave
// behind.
struct OpenCase {
    const char* name;
    std::int16_t openBefore;  // CommId before the open; >= 0: a port is already open
    int openResult;           // what OpenComm gives for COM2 (>= 0: an identifier)
    int buildResult;
    int setStateResult;
    std::uint8_t code;
    std::int16_t commIdAfter;
    // 0 only in the row where the settings were applied; the other rows expect 1, including the
    // one with a port already open.
    std::int16_t notOpenedAfter;
    // In milliseconds. The limit is set once the settings have been built, even if the port then
    // refuses them, as SettingsRefused expects 30000 and BadSettings 0.
    std::uint32_t txTimeoutAfter;
    // Calls expected at each stage, which show where the open stops: 1, 1, 0 means the device
    // opened and the build failed, so no state was set.
    std::size_t opens, builds, setStates;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

// A failed OpenComm leaves its error code in CommId, while a failure in the later steps leaves the
// identifier 3 there.
const OpenCase kOpenCases[] = {
    {"Configured", -1, 3, 0, 0, kOpenOk, 3, 0, 30000, 1, 1, 1},
    {"AlreadyOpen", 6, 3, 0, 0, kOpenAlreadyOpen, 6, 1, 0, 0, 0, 0},
    {"SettingsRefused", -1, 3, 0, -1, kOpenSettingsRefused, 3, 1, 30000, 1, 1, 1},
    {"BadSettings", -1, 3, -1, 0, kOpenBadSettings, 3, 1, 0, 1, 1, 0},
    {"OpenFailed", -1, IE_OPEN, 0, 0, kOpenFailed, IE_OPEN, 1, 0, 1, 0, 0},
    {"NoSuchDevice", -1, IE_BADID, 0, 0, kOpenFailed, IE_BADID, 1, 0, 1, 0, 0},
};

class OpenResultTest : public ChannelTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenResultTest, GivesItsCodeBoxAndState) {
    const OpenCase& c = GetParam();
    // Set directly, without an open, so the counts below cover only the open under test.
    Com2.CommId = c.openBefore;
    port.openResult["COM2"] = c.openResult;
    port.buildResult = c.buildResult;
    port.setStateResult = c.setStateResult;

    EXPECT_EQ(OpenShown(1), c.code);

    EXPECT_EQ(Com2.CommId, c.commIdAfter);
    EXPECT_EQ(Com2.NotOpened, c.notOpenedAfter);
    EXPECT_EQ(Com2.TxTimeout, c.txTimeoutAfter);
    ASSERT_EQ(port.opens.size(), c.opens);
    ASSERT_EQ(port.settings.size(), c.builds);
    ASSERT_EQ(port.states.size(), c.setStates);
    // A port whose settings fail is not closed by the open; its identifier stays in CommId for
    // whoever closes it.
    EXPECT_TRUE(port.closes.empty());
    if (c.code == kOpenOk) {
        EXPECT_TRUE(toolkit.boxes.empty());
    } else {
        ASSERT_EQ(toolkit.boxes.size(), 1u);
        EXPECT_EQ(toolkit.boxes[0].owner, owner);
        EXPECT_EQ(toolkit.boxes[0].text, "Open Com2 Fail !");
        EXPECT_EQ(toolkit.boxes[0].caption, "Open Rs232 COM Port");
        EXPECT_EQ(toolkit.boxes[0].style, kExclamation);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, OpenResultTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, OpenAppliesTheBuiltSettingsWithoutFlowControl) {
    port.built.BaudRate = 1234;  // shows that the rest of what was built is kept
    port.built.Parity = 'e';
    port.built.StopBits = 2;

    ASSERT_EQ(OpenShown(1), kOpenOk);

    ASSERT_EQ(port.states.size(), 1u);
    const DCB expected = WithFlowControlCleared(port.built);
    const DCB& applied = port.states[0];
    EXPECT_EQ(applied.Id, expected.Id);
    EXPECT_EQ(applied.BaudRate, expected.BaudRate);
    EXPECT_EQ(applied.ByteSize, expected.ByteSize);
    EXPECT_EQ(applied.Parity, expected.Parity);
    EXPECT_EQ(applied.StopBits, expected.StopBits);
    EXPECT_FALSE(applied.fOutxCtsFlow);
    EXPECT_FALSE(applied.fOutxDsrFlow);
    EXPECT_FALSE(applied.fOutX);
    EXPECT_FALSE(applied.fInX);
    // The channel's own copy must have the flags cleared too, not only the DCB handed to the port.
    EXPECT_FALSE(Com2.Dcb.fOutxCtsFlow || Com2.Dcb.fOutxDsrFlow || Com2.Dcb.fOutX || Com2.Dcb.fInX);
    EXPECT_EQ(Com2.Dcb.BaudRate, 1234u);
}

class PortIndexTest : public ChannelTest, public ::testing::WithParamInterface<int> {
protected:
    // Indexes count from 0 and device names from 1, so index 1 is COM2.
    std::string Number() const { return std::to_string(GetParam() + 1); }
};

TEST_P(PortIndexTest, OpensItsDeviceWithItsSettings) {
    ASSERT_EQ(OpenShown(static_cast<std::int16_t>(GetParam())), kOpenOk);

    ASSERT_EQ(port.opens.size(), 1u);
    EXPECT_EQ(port.opens[0].name, "COM" + Number());
    EXPECT_EQ(port.opens[0].rxQueue, 1024u);
    EXPECT_EQ(port.opens[0].txQueue, 128u);
    ASSERT_EQ(port.settings.size(), 1u);
    EXPECT_EQ(port.settings[0], "COM" + Number() + ":2400,n,8,1");
}

TEST_P(PortIndexTest, FailureBoxNamesThePort) {
    port.openResult["COM" + Number()] = IE_HARDWARE;

    EXPECT_EQ(OpenShown(static_cast<std::int16_t>(GetParam())), kOpenFailed);

    ASSERT_EQ(toolkit.boxes.size(), 1u);
    EXPECT_EQ(toolkit.boxes[0].text, "Open Com" + Number() + " Fail !");
}

// Range leaves out its end, so this runs indexes 0 to 3.
INSTANTIATE_TEST_SUITE_P(Com1ToCom4, PortIndexTest, ::testing::Range(0, 4));

// The reason goes with the box; the silent tries after a lost port say nothing.
TEST_F(ChannelTest, TheReasonForARefusedOpenIsWrittenWithItsBoxOnly) {
    port.openResult["COM2"] = IE_HARDWARE;
    port.openFailureNote = "cannot open COM2 (/dev/ttyUSB0): No such file or directory\n";

    testing::internal::CaptureStderr();
    OpenShown(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zeltrik: " + port.openFailureNote);

    testing::internal::CaptureStderr();
    // The same failure through the bare open: nothing is written, and the box count stays at the
    // one from OpenShown.
    OpenPortByIndex(Com2, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(toolkit.boxes.size(), 1u);
}

// Without a window the box is only a line: the note, which names the device
// and why, says it all; a failure that gave none still gets its box.
struct ToldCase {
    const char* name;
    std::string note;
    // The expected standard error text; the prefix comes once per note, not once per line, as the
    // two-line case shows.
    std::string lines;
    std::size_t boxes;
};

void PrintTo(const ToldCase& c, std::ostream* os) { *os << c.name; }

const ToldCase kToldCases[] = {
    {"WithANote", "cannot open COM2 (/dev/ttyUSB0): No such file or directory\n",
     "zeltrik: cannot open COM2 (/dev/ttyUSB0): No such file or directory\n", 0},
    {"WithATwoLineNote", "cannot open COM2 (/dev/ttyS1): Permission denied\nadd your user to the group \"dialout\"\n",
     "zeltrik: cannot open COM2 (/dev/ttyS1): Permission denied\nadd your user to the group \"dialout\"\n", 0},
    {"WithoutANote", "", "", 1},
};

class TellOpenFailureTest : public ChannelTest, public ::testing::WithParamInterface<ToldCase> {};

TEST_P(TellOpenFailureTest, GivesTheNoteOrElseTheBox) {
    port.openResult["COM2"] = IE_HARDWARE;
    port.openFailureNote = GetParam().note;

    testing::internal::CaptureStderr();
    TellOpenFailure(OpenPortByIndex(Com2, 1));
    // The second open succeeds, so the lines and boxes compared below must come from the first
    // call alone. It can succeed because a failed open leaves a negative CommId, which does not
    // count as already open.
    port.openResult.clear();
    TellOpenFailure(OpenPortByIndex(Com2, 1));

    EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().lines);
    ASSERT_EQ(toolkit.boxes.size(), GetParam().boxes);
    if (GetParam().boxes > 0) {
        EXPECT_EQ(toolkit.boxes[0].text, "Open Com2 Fail !");
    }
}

INSTANTIATE_TEST_SUITE_P(Notes, TellOpenFailureTest, ::testing::ValuesIn(kToldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The link opens no box and writes nothing: it says what happened, and the
// panel decides what a person sees.
TEST_F(ChannelTest, AnOpenReportsItsFailureWithoutShowingIt) {
    port.openResult["COM2"] = IE_HARDWARE;
    port.openFailureNote = "cannot open COM2 (/dev/ttyUSB0): No such file or directory\n";

    testing::internal::CaptureStderr();
    const PortOpen failed = OpenPortByIndex(Com2, 1);
    // Index 4 is past COM4, which gives a refused result, as opposed to the failed one of a device
    // that would not open.
    const PortOpen none = OpenPortByIndex(Com2, 4);
    port.openResult.clear();
    const PortOpen opened = OpenPortByIndex(Com2, 1);

    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(toolkit.boxes.empty());
    EXPECT_EQ(failed.code, kOpenFailed);
    EXPECT_TRUE(failed.result.failed());
    EXPECT_EQ(failed.result.reason(), "Open Com2 Fail !");
    EXPECT_EQ(failed.note, port.openFailureNote);
    EXPECT_TRUE(none.result.refused());
    EXPECT_EQ(opened.code, kOpenOk);
    EXPECT_TRUE(opened.result.ok());
    // The fake still holds its note text here, so an open that succeeds must not pass it on.
    EXPECT_EQ(opened.note, "");
}

class NoPortIndexTest : public ChannelTest, public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(NoPortIndexTest, OpensNothingAndShowsNothing) {
    OpenShown(GetParam());

    EXPECT_TRUE(port.opens.empty());
    EXPECT_TRUE(port.settings.empty());
    EXPECT_TRUE(toolkit.boxes.empty());
    EXPECT_EQ(Com2.CommId, -1);
    EXPECT_EQ(Com2.TxTimeout, 0u);
}

// 4 is the first index past COM4, and -32768 is the lowest std::int16_t, where index arithmetic is
// likeliest to go wrong.
INSTANTIATE_TEST_SUITE_P(OutOfRange, NoPortIndexTest, ::testing::Values<std::int16_t>(4, 5, -1, -32768));

// Built without the fixture, so these are the constructor's own values. NotOpened starts at 1, and
// the zero limit holds until an open has built its settings.
TEST(CommioConstruction, StartsWithNoPortAndNoLimit) {
    FakePort port;
    FakeToolkit toolkit;
    const COMMIO io(port, toolkit);
    EXPECT_EQ(io.CommId, -1);
    EXPECT_EQ(io.NotOpened, 1);
    EXPECT_EQ(io.TxTimeout, 0u);
}

}  // namespace

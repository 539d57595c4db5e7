// "Setup Config" from the panel's "COM port" key: the dialog on its transfer
// record, then port, timer and file in that order.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fakes/fake_port.h"
#include "fakes/fake_toolkit.h"
#include "fakes/file_size_limit.h"
#include "fakes/unprivileged.h"
#include "fakes/working_dir.h"
#include "link/commio.h"
#include "panel/zeltrik.h"
#include "protocol/config.h"
#include "resources/panel_1001.h"
#include "resources/setup_1002.h"
#include "setup/config_dlg_data.h"

using namespace owl;

namespace fs = std::filesystem;

namespace {

// Has to differ from -1, which Answer does pass to setCurrentIndex and which clears the selection
// in a QComboBox.
constexpr int kKeepEntry = -2;  // leave the port list as the dialog shows it

std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Gives nullptr when the dialog has no such control or the control is no combo box, so a test that
// doubts the layout asserts on the result before using it.
QComboBox* Combo(TDialog& dialog, int id) { return qobject_cast<QComboBox*>(GetDlgItem(dialog.GetHandle(), id)); }

// Made before the panel that draws from it.
struct SessionFirst {
    explicit SessionFirst(COMMIO& channel) : ownSession{channel} {}
    supply::SupplySession ownSession;
};

// The panel, with the results it was closed with.
class Panel : private SessionFirst, public CalcDialog {
public:
    // SessionFirst stands first in the base list, so ownSession is fully built when CalcDialog's
    // constructor receives it and is destroyed after CalcDialog. With the bases swapped, the
    // dialog would be handed an object that does not exist yet.
    Panel(COMMIO& channel, ConfigRecord& config, CfgDialogData& setupData)
        : SessionFirst(channel), CalcDialog(nullptr, kPanelResourceId, ownSession, config, setupData) {}
    void CloseWindow(int retVal) override {
        // Noted before the base class closes the window, so the result is on record whatever the
        // closing does. TimerFailureClosesThePanelAndStillWrites reads it afterwards.
        closeResults.push_back(retVal);
        CalcDialog::CloseWindow(retVal);
    }
    std::vector<int> closeResults;
};

// A running panel as start-up without a file leaves it: COM2 open (id 0),
// ticks every 100 ms, in a working directory of its own.
class Setup : public ::testing::Test {
protected:
    void SetUp() override {
        panel = std::make_unique<Panel>(Com2, ConfigData, ConfigDlgData);
        panel->Create();
        panel->Show(true);
        // A default ConfigData holds port index 1, and indices count from 0, so this opens COM2.
        ASSERT_EQ(OpenPortByIndex(Com2, ConfigData[0]).code, kOpenOk);
        ASSERT_NE(SetTimer(panel->GetHandle(), kPollTimerId, 100, nullptr), 0u);
        // The fixture's own open and timer start are wiped from the records, so the tests can
        // demand exact counts, such as one open and one timer call, for the Setup click alone.
        port.opens.clear();
        tk.timerCalls.clear();
    }

    void TearDown() override {
        // The panel goes while the channel, the records and the toolkit it was built on still
        // exist. Only then is the channel marked as holding no port, with the same -1 the tests
        // expect after a choice of no port.
        panel.reset();
        Com2.CommId = -1;
    }

    // The next dialog picks this port entry (-1: none) and ends with button.
    void Answer(int entry, int button) {
        // Entry and button are captured by value because the dialog runs only at a later click,
        // when this call has long returned. The answer stays in place for further dialogs until a
        // test assigns another one.
        tk.answerModal = [entry, button](TDialog& dialog) {
            if (entry != kKeepEntry) Combo(dialog, kIdSetupPortList)->setCurrentIndex(entry);
            dialog.EvCommand(BN_CLICKED, button);
        };
    }
    // The click is handled before this returns: the dialog has been answered, and port, timer and
    // file have been dealt with, so a test can check results on the next line.
    void ClickComPort() { QTest::mouseClick(GetDlgItem(panel->GetHandle(), kIdKeyComPort), Qt::LeftButton); }

    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the next step. An existing file is truncated first.
    static void WriteConfig(const std::string& bytes) { std::ofstream(kConfigFileName, std::ios::binary) << bytes; }
    // Keeps a missing file (nullopt) apart from an empty one (empty string). A directory of that
    // name also counts as no file.
    static std::optional<std::string> ReadConfig() {
        if (!fs::is_regular_file(kConfigFileName)) return std::nullopt;
        std::ifstream in(kConfigFileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Nothing but ZELTRIK.CFG is left behind in the working directory.
    void ExpectOnlyTheConfigFile() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path())) names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{kConfigFileName});
    }
    // The period of the panel's live poll timer, or nullopt when none is running. That is how
    // tests see the gap between stopping the old timer and starting the new one.
    std::optional<unsigned> TickMs() const {
        for (const auto& t : tk.liveTimers)
            if (t.window == panel.get() && t.id == kPollTimerId) return t.elapseMs;
        return std::nullopt;
    }
    void ExpectBox(const RecordedBox& box, const char* text, const char* caption, unsigned style) const {
        EXPECT_EQ(box.owner, panel.get());
        EXPECT_EQ(box.text, text);
        EXPECT_EQ(box.caption, caption);
        EXPECT_EQ(box.style, style);
    }

    // Members are built from top to bottom and destroyed in reverse. The directory therefore
    // outlasts everything that may use it, tk and port exist before Com2 is given them, and panel
    // comes last because it depends on the rest.
    WorkingDir dir_{"zeltrik-setup-"};
    FakeToolkit tk;
    FakePort port;
    COMMIO Com2{port, tk};
    // Word 0 is the port index (0 is COM1, -1 is no port) and word 1 the index of the update
    // period. Both start at 1.
    ConfigRecord ConfigData;
    CfgDialogData ConfigDlgData;
    std::unique_ptr<Panel> panel;
};

TEST_F(Setup, CancelChangesNothing) {
    const std::string file = Bytes({1, 0, 3, 0});
    WriteConfig(file);
    // A different port is picked before Cancel, so a choice that leaked into the transfer record
    // would show up below as 2 instead of 1.
    Answer(2, IDCANCEL);

    ClickComPort();

    EXPECT_EQ(tk.modalRuns, 1);
    EXPECT_EQ(ConfigData[0], 1);
    EXPECT_EQ(ConfigData[1], 1);
    EXPECT_TRUE(port.closes.empty());
    EXPECT_TRUE(port.opens.empty());
    EXPECT_EQ(Com2.CommId, 0);
    EXPECT_TRUE(tk.timerCalls.empty());
    EXPECT_EQ(TickMs(), 100u);
    EXPECT_EQ(ReadConfig(), file);
    EXPECT_EQ(ConfigDlgData.ComPortList.GetSelIndex(), 1);
    EXPECT_EQ(ConfigDlgData.UpdateList.GetSelIndex(), 1);
    EXPECT_TRUE(tk.boxes.empty());
}

constexpr const char* kNoPortNote = "zeltrik: no port chosen in Setup; ZELTRIK.CFG left as it was\n";

struct OkCase {
    const char* name;
    std::optional<std::string> fileBefore;  // none: no file yet
    int entry;                              // chosen in the port list
    const char* device;                     // opened after the close; nullptr: none
    std::optional<std::string> fileAfter;   // none: no file
    // Expected in ConfigData[0] afterwards. It follows the choice even when nothing is written, so
    // -1 stands in memory while the file keeps its old port.
    std::int16_t port;
    const char* note;  // the line on standard error; nullptr: none
};

// Each file is two 16-bit words, low byte first. Choosing entry 2 opens COM3 and stores port word
// 2 and period word 3, hence 02 00 03 00. The first row shows that OK rewrites the file even if
// the port stays the same: its period word goes from 5 to 3. The rows with entry -1 prove that the
// file is left alone whatever it held, or is not created at all.
const OkCase kOkCases[] = {
    {"UnchangedReopensAndRewrites", Bytes({1, 0, 5, 0}), kKeepEntry, "COM2", Bytes({1, 0, 3, 0}), 1, nullptr},
    {"Com3CreatesTheFile", std::nullopt, 2, "COM3", Bytes({2, 0, 3, 0}), 2, nullptr},
    {"Com1", Bytes({2, 0, 3, 0}), 0, "COM1", Bytes({0, 0, 3, 0}), 0, nullptr},
    {"NoSelectionOpensNothingAndWritesNoFile", std::nullopt, -1, nullptr, std::nullopt, -1, kNoPortNote},
    {"NoSelectionKeepsAFileThatNamesNoPort", Bytes({5, 0, 3, 0}), -1, nullptr, Bytes({5, 0, 3, 0}), -1, kNoPortNote},
    {"NoSelectionKeepsAFileThatNamesAPort", Bytes({2, 0, 3, 0}), -1, nullptr, Bytes({2, 0, 3, 0}), -1, kNoPortNote},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }

class SetupOk : public Setup, public ::testing::WithParamInterface<OkCase> {};

TEST_P(SetupOk, ReopensRestartsAt200MsAndWrites) {
    const OkCase& c = GetParam();
    if (c.fileBefore) WriteConfig(*c.fileBefore);
    Answer(c.entry, IDOK);

    // Capturing has to start before the click and end right after it, so that the comparison
    // covers what Setup itself prints. A null note is turned into an empty string because a
    // std::string cannot be compared with a null pointer.
    testing::internal::CaptureStderr();
    ClickComPort();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.note ? c.note : "");

    // The port opened by the fixture has id 0 and is closed exactly once, also when no new port is
    // chosen.
    EXPECT_EQ(port.closes, std::vector<int>{0});
    if (c.device) {
        ASSERT_EQ(port.opens.size(), 1u);
        EXPECT_EQ(port.opens[0].name, c.device);
        EXPECT_GE(Com2.CommId, 0);
    } else {
        EXPECT_TRUE(port.opens.empty());
        EXPECT_EQ(Com2.CommId, -1);
    }
    // The timer restarts once in every case, even with no port open.
    ASSERT_EQ(tk.timerCalls.size(), 1u);
    EXPECT_EQ(tk.timerCalls[0].window, panel.get());
    EXPECT_EQ(TickMs(), 200u);
    EXPECT_EQ(ConfigData[0], c.port);
    // The stored period is 3 although the hidden period list opens on entry 1, "1.0 SEC".
    EXPECT_EQ(ConfigData[1], 3);
    EXPECT_EQ(ReadConfig(), c.fileAfter);
    // The transfer record takes over the selection, -1 included, and the next dialog opens on it.
    EXPECT_EQ(ConfigDlgData.ComPortList.GetSelIndex(), c.entry == kKeepEntry ? 1 : c.entry);
    EXPECT_TRUE(tk.boxes.empty());
    EXPECT_NE(panel->GetHandle(), nullptr);
}

// The case name becomes part of the test name, so names in the table must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Choices, SetupOk, ::testing::ValuesIn(kOkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Setup, DialogOpensOnTheTransferRecordWithTheUpdateListHidden) {
    // Any entry but the default 1 would do: it proves that the dialog takes its selection from the
    // record.
    ConfigDlgData.ComPortList.Select(3);
    tk.answerModal = [](TDialog& dialog) {
        QComboBox* ports = Combo(dialog, kIdSetupPortList);
        // An ASSERT in this lambda leaves the lambda only, not the test, so the test body still
        // carries on after the click.
        ASSERT_NE(ports, nullptr);
        EXPECT_FALSE(ports->isHidden());
        EXPECT_TRUE(ports->isEnabled());
        ASSERT_EQ(ports->count(), 4);
        // Entry indices count from 0 and labels from 1, so index 3 reads "COM 4".
        for (int i = 0; i < 4; ++i) EXPECT_EQ(ports->itemText(i), QString("COM %1").arg(i + 1));
        EXPECT_EQ(ports->currentIndex(), 3);

        QComboBox* periods = Combo(dialog, kIdSetupPeriodList);
        ASSERT_NE(periods, nullptr);
        EXPECT_EQ(periods->count(), 6);
        EXPECT_EQ(periods->currentText(), "1.0 SEC");
        // The label is looked up by its text, since it has no id to ask GetDlgItem for here.
        QWidget* every = nullptr;
        for (QLabel* label : dialog.GetHandle()->findChildren<QLabel*>())
            if (label->text() == "Every") every = label;
        ASSERT_NE(every, nullptr);
        for (QWidget* hidden :
             {static_cast<QWidget*>(periods), GetDlgItem(dialog.GetHandle(), kIdSetupPeriodGroup), every}) {
            ASSERT_NE(hidden, nullptr);
            // isHidden asks whether the widget itself was hidden, so the check does not depend on
            // whether the dialog around it is on screen.
            EXPECT_TRUE(hidden->isHidden());
            EXPECT_FALSE(hidden->isEnabled());
        }
        dialog.EvCommand(BN_CLICKED, IDCANCEL);
    };

    ClickComPort();

    // Without this, a dialog that never ran would let the test pass with none of the checks in the
    // lambda made.
    EXPECT_EQ(tk.modalRuns, 1);
}

TEST_F(Setup, NextOpenShowsTheLastChoice) {
    Answer(2, IDOK);
    ClickComPort();
    // Starts at a value that is neither an entry nor "no selection", so a second dialog that never
    // opened cannot pass for a right answer.
    int shown = -2;
    tk.answerModal = [&shown](TDialog& dialog) {
        shown = Combo(dialog, kIdSetupPortList)->currentIndex();
        dialog.EvCommand(BN_CLICKED, IDCANCEL);
    };

    ClickComPort();

    EXPECT_EQ(shown, 2);
}

TEST_F(Setup, PortFailureComesFirstAndStillRestartsTheTimerAndWrites) {
    port.openResult["COM3"] = IE_BADID;
    // Both start with a value other than the expected nullopt, so the checks fail if no box ever
    // opens. The box callback then proves the order: while the failure is on screen the old timer
    // is already gone, the new one not yet started and the file not yet written.
    std::optional<unsigned> tickWhileBoxShown = 0;
    std::optional<std::string> fileWhileBoxShown = "";
    tk.whileBoxOpen = [&](const RecordedBox&) {
        tickWhileBoxShown = TickMs();
        fileWhileBoxShown = ReadConfig();
    };
    Answer(2, IDOK);

    ClickComPort();

    ASSERT_EQ(tk.boxes.size(), 1u);
    ExpectBox(tk.boxes[0], "Open Com3 Fail !", "Open Rs232 COM Port", MB_ICONEXCLAMATION);
    EXPECT_EQ(tickWhileBoxShown, std::nullopt);
    EXPECT_EQ(fileWhileBoxShown, std::nullopt);
    EXPECT_LT(Com2.CommId, 0);
    EXPECT_EQ(TickMs(), 200u);
    // The choice is saved although COM3 did not open.
    EXPECT_EQ(ReadConfig(), Bytes({2, 0, 3, 0}));
}

TEST_F(Setup, FailingCloseKeepsTheOldPortAndStillRecordsTheChoice) {
    // When the close fails, no open is tried and the channel keeps id 0, yet the user is told that
    // COM3 failed. Afterwards ConfigData and the file name port 2 while the old port is still the
    // open one.
    port.closeResult = -1;
    Answer(2, IDOK);

    ClickComPort();

    ASSERT_EQ(tk.boxes.size(), 1u);
    ExpectBox(tk.boxes[0], "Open Com3 Fail !", "Open Rs232 COM Port", MB_ICONEXCLAMATION);
    EXPECT_TRUE(port.opens.empty());
    EXPECT_EQ(Com2.CommId, 0);
    EXPECT_EQ(ConfigData[0], 2);
    EXPECT_EQ(TickMs(), 200u);
    EXPECT_EQ(ReadConfig(), Bytes({2, 0, 3, 0}));
}

TEST_F(Setup, TimerFailureClosesThePanelAndStillWrites) {
    // Set only now, because the fixture needed a working timer to start the panel.
    tk.failTimers = true;
    bool reopenedWhileBoxShown = false;
    bool panelOpenWhileBoxShown = false;
    std::optional<std::string> fileWhileBoxShown = "";
    // Takes a snapshot while the box is up: the port has been reopened, the panel still stands as
    // the owner of the box, and the file is not there yet. Closing the panel and writing the file
    // both come after the box.
    tk.whileBoxOpen = [&](const RecordedBox&) {
        reopenedWhileBoxShown = !port.opens.empty();
        panelOpenWhileBoxShown = panel->GetHandle() != nullptr;
        fileWhileBoxShown = ReadConfig();
    };
    Answer(2, IDOK);

    ClickComPort();

    ASSERT_EQ(tk.boxes.size(), 1u);
    ExpectBox(tk.boxes[0], "No more timer resource", "OWL Clock", MB_OK);
    EXPECT_TRUE(reopenedWhileBoxShown);
    EXPECT_TRUE(panelOpenWhileBoxShown);
    EXPECT_EQ(fileWhileBoxShown, std::nullopt);
    EXPECT_EQ(panel->closeResults, std::vector<int>{IDCANCEL});
    // Closing destroys the window but not the Panel object, which the fixture owns, so its members
    // can still be read.
    EXPECT_EQ(panel->GetHandle(), nullptr);
    EXPECT_EQ(TickMs(), std::nullopt);
    EXPECT_EQ(ReadConfig(), Bytes({2, 0, 3, 0}));
}

TEST_F(Setup, AFailingQueryReportsAgainAfterTheReopen) {
    ClosePort(Com2);  // every query fails from now on
    tk.FireTimer(kPollTimerId);
    // The second failure stays silent: two ticks give one box.
    tk.FireTimer(kPollTimerId);
    ASSERT_EQ(tk.boxes.size(), 1u);
    // With no entry chosen the port stays closed, so queries go on failing after Setup. A second
    // box can then come only from the reopen having armed the report again.
    Answer(-1, IDOK);
    ClickComPort();

    tk.FireTimer(kPollTimerId);

    ASSERT_EQ(tk.boxes.size(), 2u);
    ExpectBox(tk.boxes[1], "TX Char Error!", " TX Rs232 ", MB_ICONEXCLAMATION);
}

// Another port may have another supply: its output is not known until it reports.
TEST_F(Setup, WhatTheOldPortsSupplySaidNoLongerCountsAfterTheReopen) {
    port.Receive("V12.00F100010");
    for (int i = 0; i < 10; ++i) tk.FireTimer(kPollTimerId);
    // Confirms that the reply had been taken in. Otherwise the nullopt below could simply mean
    // that nothing was ever received.
    ASSERT_EQ(panel->Session().Expected().output, true);
    Answer(2, IDOK);
    ClickComPort();
    // Unknown, not off: nullopt differs from false, which would claim a report from the new
    // supply.
    EXPECT_EQ(panel->Session().Expected().output, std::nullopt);
    EXPECT_FALSE(panel->Current().status);
    EXPECT_FALSE(panel->Current()[kVoltage].fromSupply);
}

TEST_F(Setup, UnwritableFileIsReportedAndPortAndTimerStayInForce) {
    // Even root cannot rename a file over a directory.
    fs::create_directory(kConfigFileName);
    Answer(2, IDOK);

    ClickComPort();

    ASSERT_EQ(tk.boxes.size(), 1u);
    ExpectBox(tk.boxes[0], "Cannot save ZELTRIK.CFG", "Setup Config", MB_ICONEXCLAMATION);
    EXPECT_TRUE(fs::is_directory(kConfigFileName));
    // A temporary moved into the directory instead of over it would show here, and one left beside
    // it in the next check, which compares names only and so accepts a directory.
    EXPECT_TRUE(fs::is_empty(kConfigFileName));
    ExpectOnlyTheConfigFile();
    ASSERT_EQ(port.opens.size(), 1u);
    EXPECT_EQ(port.opens[0].name, "COM3");
    EXPECT_GE(Com2.CommId, 0);
    EXPECT_EQ(TickMs(), 200u);
    EXPECT_NE(panel->GetHandle(), nullptr);
}

TEST_F(Setup, FileHoldsExactlyTheFourBytesAfterOk) {
    // Thirteen bytes, so any tail the save failed to remove would show after the four new ones.
    WriteConfig("a longer file");
    Answer(0, IDOK);

    ClickComPort();

    EXPECT_EQ(ReadConfig(), Bytes({0, 0, 3, 0}));
    ExpectOnlyTheConfigFile();
}

TEST_F(Setup, InterruptedWriteKeepsTheOldFileWhole) {
    const std::string old = Bytes({1, 0, 3, 0});
    WriteConfig(old);
    Answer(2, IDOK);

    {
        // The limit is confined to the click, so the checks below run without it. Two of the four
        // bytes fit, which makes the save fail halfway.
        FileSizeLimit twoBytes(2);
        ClickComPort();
    }

    ASSERT_EQ(tk.boxes.size(), 1u);
    ExpectBox(tk.boxes[0], "Cannot save ZELTRIK.CFG", "Setup Config", MB_ICONEXCLAMATION);
    EXPECT_EQ(ReadConfig(), old);
    ExpectOnlyTheConfigFile();
    EXPECT_EQ(TickMs(), 200u);
}

// Who may write the file and its directory, as a user without root's
// privileges; the old file is the user's own.
struct SaveCase {
    const char* name;
    bool filePresent;
    bool fileWritable;
    bool dirWritable;
    bool saved;  // and no box; otherwise "Cannot save ZELTRIK.CFG"
    std::optional<std::string> bytesAfter;
    // Without a value the case expects no file at all, and the test then wants an empty directory.
    std::optional<unsigned> modeAfter;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

// Longer than the record, as a file of another writer may be: a save must leave exactly four bytes.
const std::string kOldBytes = Bytes({1, 0, 3, 0, 9, 9});
// This and kOldBytes must be defined above kSaveCases, which copies them while the globals are
// initialised from top to bottom.
const std::string kCom3Bytes = Bytes({2, 0, 3, 0});

// A read-only file must be refused even in a writable directory, where a rename over it would be
// allowed, since renaming asks for rights on the directory and not on the file. A replaced file
// keeps its mode 0640, while a new one gets 0644 under the umask 022 of the fixture.
const SaveCase kSaveCases[] = {
    {"WritableFileIsReplacedWithItsMode", true, true, true, true, kCom3Bytes, 0640},
    {"WritableFileInAReadOnlyDirectoryIsWrittenInPlace", true, true, false, true, kCom3Bytes, 0640},
    {"ReadOnlyFileIsLeftAlone", true, false, true, false, kOldBytes, 0440},
    {"ReadOnlyFileInAReadOnlyDirectoryIsLeftAlone", true, false, false, false, kOldBytes, 0440},
    {"MissingFileIsCreated", false, false, true, true, kCom3Bytes, 0644},
    {"MissingFileCannotBeCreatedInAReadOnlyDirectory", false, false, false, false, std::nullopt, std::nullopt},
};

// The working directory and the old file given to the unprivileged user.
class SetupAsUser : public Setup {
protected:
    void TearDown() override {
        fs::permissions(dir_.Path(), fs::perms::owner_all);  // so that the scratch directory can go
        // Puts back the mask of the whole process, which would otherwise carry over into later
        // tests.
        umask(umask_);
        Setup::TearDown();
    }
    // oldBytes: the file there before, if any.
    void Prepare(const std::optional<std::string>& oldBytes, unsigned fileMode, unsigned dirMode) {
        if (oldBytes) {
            WriteConfig(*oldBytes);
            ASSERT_TRUE(Unprivileged::GiveAway(kConfigFileName));
            fs::permissions(kConfigFileName, static_cast<fs::perms>(fileMode));
        }
        // The directory comes after the file: once its mode is 0555, an ordinary user could no
        // longer create anything in it.
        ASSERT_TRUE(Unprivileged::GiveAway(dir_.Path()));
        fs::permissions(dir_.Path(), static_cast<fs::perms>(dirMode));
        Answer(2, IDOK);
    }
    // False when no unprivileged user could be had.
    bool ClickComPortAsUser() {
        // Lives until the function returns, so only the click is made as the other user and the
        // checks run outside it.
        const Unprivileged asUser;
        if (!asUser.Active()) return false;
        ClickComPort();
        return true;
    }
    static unsigned Mode() { return static_cast<unsigned>(fs::status(kConfigFileName).permissions()); }

    static constexpr const char* kNoUser = "root could not take an unprivileged user's ids";
    // Sets the mask as the fixture is built, before SetUp, and keeps the previous one for
    // TearDown.
    const mode_t umask_ = umask(022);
};

class SetupSave : public SetupAsUser, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SetupSave, SavesOnlyWhereTheUserMayWrite) {
    const SaveCase& c = GetParam();
    // An ASSERT inside Prepare returns from Prepare only. This wrapper stops the test as well, so
    // it never clicks with half the setup done.
    ASSERT_NO_FATAL_FAILURE(Prepare(c.filePresent ? std::optional(kOldBytes) : std::nullopt,
                                    c.fileWritable ? 0640 : 0440, c.dirWritable ? 0755 : 0555));
    if (!ClickComPortAsUser()) GTEST_SKIP() << kNoUser;

    if (c.saved) {
        EXPECT_TRUE(tk.boxes.empty());
    } else {
        ASSERT_EQ(tk.boxes.size(), 1u);
        ExpectBox(tk.boxes[0], "Cannot save ZELTRIK.CFG", "Setup Config", MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(ReadConfig(), c.bytesAfter);
    if (c.modeAfter) {
        EXPECT_EQ(Mode(), *c.modeAfter);
        ExpectOnlyTheConfigFile();
    } else {
        EXPECT_TRUE(fs::is_empty(dir_.Path()));
    }
    EXPECT_EQ(TickMs(), 200u);
}

INSTANTIATE_TEST_SUITE_P(Permissions, SetupSave, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Written in place, the new bytes go first and the cut after them.
TEST_F(SetupAsUser, InPlaceWriteCutShortIsReportedAndLeavesTheFileNoShorter) {
    const std::string old = "a longer file";
    ASSERT_NO_FATAL_FAILURE(Prepare(old, 0640, 0555));
    // Declared outside the block so that the limit is over before the test decides to skip.
    bool clicked = false;
    {
        FileSizeLimit twoBytes(2);
        clicked = ClickComPortAsUser();
    }
    if (!clicked) GTEST_SKIP() << kNoUser;

    ASSERT_EQ(tk.boxes.size(), 1u);
    ExpectBox(tk.boxes[0], "Cannot save ZELTRIK.CFG", "Setup Config", MB_ICONEXCLAMATION);
    // The directory is read-only, so the file is overwritten where it lies. The limit lets 02 00
    // through and stops the rest, and since the cut to four bytes comes only after a full write,
    // the other 11 of the 13 old bytes remain.
    EXPECT_EQ(ReadConfig(), Bytes({2, 0}) + old.substr(2));
    EXPECT_EQ(Mode(), 0640u);
    ExpectOnlyTheConfigFile();
}

}  // namespace

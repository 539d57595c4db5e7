// The whole program over the fake toolkit and port: start-up from ZELTRIK.CFG,
// the frame, and the three ways a run ends.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/app.h"
#include "fakes/fake_port.h"
#include "fakes/fake_toolkit.h"
#include "fakes/working_dir.h"
#include "link/commio.h"
#include "panel/zeltrik.h"
#include "protocol/config.h"
#include "resources/icon_1010.h"
#include "resources/panel_1001.h"
#include "setup/config_dlg_data.h"

using namespace owl;

namespace fs = std::filesystem;

namespace {

// Drives the whole application from Run to its return and checks what it asked of the fake toolkit
// and the fake port. A test queues its steps with tk.Script before calling Run. The steps then
// execute inside the main loop, where the windows exist, and they end the run by clicking the Exit
// key or closing the frame; a failing timer ends it with no step. What the fakes recorded is read
// after Run has returned. The icon test at the end needs no application run and looks only at
// pixels.
std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Each run starts as a fresh process would: an application of its own and a
// working directory of its own.
class AppRun : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the bytes are on disk before Run
    // reads them. The relative name puts the file in the test's own working directory.
    static void WriteConfig(const std::string& bytes) { std::ofstream(kConfigFileName, std::ios::binary) << bytes; }
    // An absent file gives nullopt and an empty one gives an empty string, so the start-up test
    // can tell "no file" from "a file of no bytes".
    static std::optional<std::string> ReadConfig() {
        std::ifstream in(kConfigFileName, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Follows MyWin unchecked, so it may be called only while the frame object exists: in a
    // scripted step, in a box hook or in RunThen's check.
    TWindow& Panel() { return *app.MyWin->GetClientWindow(); }
    // The cast is to a reference, so a client window of another type throws std::bad_cast.
    CalcDialog& Dialog() { return dynamic_cast<CalcDialog&>(Panel()); }
    // Runs the program; check looks at it once the loop is done, before its
    // windows go.
    int RunThen(const std::function<void()>& check) {
        const int result = app.Run();
        check();
        return result;
    }
    // Finds the key by its control id below the panel and sends it a real press and release, so
    // the panel reacts as it would to a user.
    void ClickExit() { QTest::mouseClick(GetDlgItem(Panel().GetHandle(), kIdKeyExit), Qt::LeftButton); }

    // The main loop only ever waits for the next event.
    void ExpectLoopNeverPolled() const {
        // A negative wait means blocking until something arrives; a single zero or positive wait
        // would show a loop that wakes by itself.
        EXPECT_TRUE(std::all_of(tk.pumpWaits.begin(), tk.pumpWaits.end(), [](int w) { return w < 0; }));
    }
    // Comparing the whole list demands exactly one close, with the id that was opened. A CommId of
    // -1 marks that no port is held.
    void ExpectEndedWithPortClosed(int openedId) const {
        EXPECT_TRUE(tk.quitPosted);
        EXPECT_EQ(port.closes, std::vector<int>{openedId});
        EXPECT_EQ(app.Com2.CommId, -1);
    }
    void ExpectFontsReleased() {
        EXPECT_EQ(Dialog().fontAD, nullptr);
        EXPECT_EQ(Dialog().fontMAX, nullptr);
    }

    // The order of these members matters: the working directory is in place before the application
    // is built, and the fakes are built before it and destroyed after it.
    WorkingDir dir_{"zeltrik-app-"};
    FakeToolkit tk;
    FakePort port;
    HelloApp app{port, tk};
};

// One row gives the stored bytes and everything start-up must derive from them.
struct StartCase {
    const char* name;
    std::optional<std::string> file;  // ZELTRIK.CFG's bytes; none: no file
    const char* device;               // the port opened; nullptr: none
    unsigned tickMs;
    // The port counts from zero, so 0 is COM1 and 3 is COM4. Period 1 goes with 100 ms ticks and
    // period 3 with 200 ms.
    std::int16_t port, period;  // ConfigData once started
    // List positions, with -1 for no selection: port 4 stays in ConfigData but has no entry to
    // select.
    int portSelection, updateSelection;
};

// The file holds 16-bit values, low byte first, with the port in front. {2, 0, 5, 0} is port 2 and
// period 5, yet the period becomes 3, as it does in each row whose file has at least one byte. No
// file and an empty file both give port 1, period 1 and 100 ms.
const StartCase kStartCases[] = {
    {"NoFile", std::nullopt, "COM2", 100, 1, 1, 1, 1},
    {"PortZeroPeriodZero", Bytes({0, 0, 0, 0}), "COM1", 200, 0, 3, 0, 3},
    {"StoredPeriodIgnored", Bytes({2, 0, 5, 0}), "COM3", 200, 2, 3, 2, 3},
    {"TwoBytes", Bytes({3, 0}), "COM4", 200, 3, 3, 3, 3},
    {"OneByte", Bytes({0}), "COM1", 200, 0, 3, 0, 3},
    {"EmptyFileMeansDefaults", Bytes({}), "COM2", 100, 1, 1, 1, 1},
    {"PortIndexFourOpensNothing", Bytes({4, 0, 0, 0}), nullptr, 200, 4, 3, -1, 3},
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartUp : public AppRun, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, OpensThePortAndStartsTheTicks) {
    const StartCase& c = GetParam();
    if (c.file) WriteConfig(*c.file);
    TWindow* panel = nullptr;
    bool ticking = false;
    // The panel and its timer have to be looked at from inside the loop, before the click takes
    // them down, so the findings are copied to locals that outlive the run.
    tk.Script([&] {
        panel = &Panel();
        ticking = tk.HasTimer(*panel, kPollTimerId);
        ClickExit();
    });

    EXPECT_EQ(app.Run(), 1);

    EXPECT_TRUE(ticking);
    ASSERT_EQ(tk.timerCalls.size(), 1u);
    // Only the pointer is compared; the panel has already been closed by now.
    EXPECT_EQ(tk.timerCalls[0].window, panel);
    EXPECT_EQ(tk.timerCalls[0].id, kPollTimerId);
    EXPECT_EQ(tk.timerCalls[0].elapseMs, c.tickMs);
    // A port index with no device still starts the ticks and shows no box; it just opens nothing.
    if (c.device) {
        ASSERT_EQ(port.opens.size(), 1u);
        EXPECT_EQ(port.opens[0].name, c.device);
    } else {
        EXPECT_TRUE(port.opens.empty());
    }
    EXPECT_TRUE(tk.boxes.empty());
    EXPECT_EQ(app.ConfigData[0], c.port);
    EXPECT_EQ(app.ConfigData[1], c.period);
    EXPECT_EQ(app.ConfigDlgData.ComPortList.GetSelIndex(), c.portSelection);
    EXPECT_EQ(app.ConfigDlgData.UpdateList.GetSelIndex(), c.updateSelection);
    EXPECT_EQ(ReadConfig(), c.file);  // start-up only reads
}

INSTANTIATE_TEST_SUITE_P(Config, StartUp, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppRun, StartUpMakesTheTwoDisplayFonts) {
    tk.Script([&] {
        const CalcDialog& panel = Dialog();
        ASSERT_NE(panel.fontAD, nullptr);
        ASSERT_NE(panel.fontMAX, nullptr);
        // The two displays differ only in height here; family and weight are shared and checked in
        // the loop below.
        EXPECT_EQ(panel.fontAD->Height(), 32);
        EXPECT_EQ(panel.fontMAX->Height(), 24);
        for (const TFont* font : {panel.fontAD.get(), panel.fontMAX.get()}) {
            EXPECT_EQ(font->Font().family(), "Arial");
            EXPECT_TRUE(font->Font().bold());
        }
        ClickExit();
    });
    EXPECT_EQ(app.Run(), 1);
}

TEST_F(AppRun, ExitKeyClosesThePanelThenTheFrameThenThePort) {
    TWindow* panel = nullptr;
    tk.Script([&] {
        panel = &Panel();
        ClickExit();
    });
    // Runs before the frame's own close request, which the panel's end posted.
    tk.Script([&] {
        ExpectFontsReleased();
        // The panel object is still there after its native window has gone, which is why its
        // handle can be asked for. This step pins the state in between: panel closed, frame open,
        // no quit posted, port 0 still held.
        EXPECT_EQ(panel->GetHandle(), nullptr);
        EXPECT_FALSE(tk.HasTimer(*panel, kPollTimerId));
        EXPECT_NE(app.MyWin->GetHandle(), nullptr);
        EXPECT_FALSE(tk.quitPosted);
        EXPECT_EQ(app.Com2.CommId, 0);
    });

    EXPECT_EQ(RunThen([this] { ExpectFontsReleased(); }), 1);

    ExpectEndedWithPortClosed(0);
    ExpectLoopNeverPolled();
}

TEST_F(AppRun, FrameCloseEndsTheRunAndReleasesTheFonts) {
    TWindow* panel = nullptr;
    tk.Script([&] {
        panel = &Panel();
        // Takes effect before it returns: both handles and the timer are gone on the next lines
        // without another turn of the loop.
        app.MyWin->CloseWindow();
        EXPECT_EQ(app.MyWin->GetHandle(), nullptr);
        EXPECT_EQ(panel->GetHandle(), nullptr);
        EXPECT_FALSE(tk.HasTimer(*panel, kPollTimerId));
        // The fonts outlive the frame until the loop is done.
        EXPECT_NE(Dialog().fontAD, nullptr);
    });

    EXPECT_EQ(RunThen([this] { ExpectFontsReleased(); }), 1);

    ExpectEndedWithPortClosed(0);
    ExpectLoopNeverPolled();
}

class TimerFailure : public AppRun, public ::testing::WithParamInterface<bool> {};

TEST_P(TimerFailure, ShowsOneBoxOnTheFrameThenEndsTheRun) {
    // With the file the port is COM1, without it COM2. Either way it is the first one opened, so
    // the id expected at the end is 0.
    if (GetParam()) WriteConfig(Bytes({0, 0, 3, 0}));
    // Has to be set before Run, because the timer is started during start-up.
    tk.failTimers = true;
    TWindow* frame = nullptr;
    bool panelOpenWhileBoxShown = false;
    // The hook runs while the box is up, the one moment at which the frame's address and the still
    // open panel can both be recorded.
    tk.whileBoxOpen = [&](const RecordedBox&) {
        frame = app.MyWin;
        panelOpenWhileBoxShown = Panel().GetHandle() != nullptr;
    };

    // No script: the failure alone must end the run.
    EXPECT_EQ(RunThen([this] { ExpectFontsReleased(); }), 1);

    ASSERT_EQ(tk.boxes.size(), 1u);
    EXPECT_EQ(tk.boxes[0].owner, frame);
    EXPECT_EQ(tk.boxes[0].text, "No more timer resource");
    EXPECT_EQ(tk.boxes[0].caption, "OWL Clock");
    EXPECT_EQ(tk.boxes[0].style, MB_ICONEXCLAMATION);
    EXPECT_TRUE(panelOpenWhileBoxShown);
    ExpectEndedWithPortClosed(0);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutFile, TimerFailure, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "File" : "NoFile"; });

TEST_F(AppRun, FailingCloseLeavesThePortToTheFinaliser) {
    // Makes the port refuse to close. The run still returns 1 after a single attempt, and CommId
    // keeps 0, where a successful close leaves -1.
    port.closeResult = -1;
    tk.Script([this] { ClickExit(); });

    EXPECT_EQ(app.Run(), 1);

    EXPECT_EQ(port.closes, std::vector<int>{0});
    EXPECT_EQ(app.Com2.CommId, 0);
}

TEST_F(AppRun, FrameIsAFixedSizeTitledWindowAroundThePanel) {
    tk.Script([this] {
        QWidget* frame = app.MyWin->GetHandle();
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->isWindow());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_EQ(frame->windowTitle(), "TALVEN Remote Control Tester");
        EXPECT_EQ(frame->size(), QSize(572, 390));
        // Equal minimum and maximum sizes are what stop the user from resizing the frame.
        EXPECT_EQ(frame->minimumSize(), frame->size());
        EXPECT_EQ(frame->maximumSize(), frame->size());
        const Qt::WindowFlags flags = frame->windowFlags();
        EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
        EXPECT_FALSE(frame->windowIcon().isNull());

        QWidget* panel = Panel().GetHandle();
        EXPECT_EQ(panel->parentWidget(), frame);
        EXPECT_EQ(panel->geometry(), QRect(0, 0, 572, 390));
        ClickExit();
    });
    EXPECT_EQ(app.Run(), 1);
}

// A window manager reads the decorations and the size limits when the frame
// is mapped, and some never again: they must be final at its first show,
// exactly these buttons and no sizing.
TEST_F(AppRun, FrameHasItsButtonsAndFixedSizeBeforeItIsFirstShown) {
    // Installed on the application, the filter sees the events of its widgets. It records the
    // first show of a top-level one, ignores later shows through seen, and returns false so that
    // events go on to their targets.
    struct AtFirstShow : QObject {
        bool eventFilter(QObject* object, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(object);
            if (event->type() == QEvent::Show && widget && widget->isWindow() && !seen) {
                seen = true;
                flags = widget->windowFlags();
                minimum = widget->minimumSize();
                maximum = widget->maximumSize();
            }
            return false;
        }
        bool seen = false;
        Qt::WindowFlags flags;
        QSize minimum, maximum;
    } atFirstShow;
    QCoreApplication::instance()->installEventFilter(&atFirstShow);
    tk.Script([this] { ClickExit(); });

    EXPECT_EQ(app.Run(), 1);
    QCoreApplication::instance()->removeEventFilter(&atFirstShow);

    ASSERT_TRUE(atFirstShow.seen);
    // Compares the full set of flags, so one extra button fails as surely as one too few.
    EXPECT_EQ(atFirstShow.flags, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    EXPECT_EQ(atFirstShow.minimum, QSize(572, 390));
    EXPECT_EQ(atFirstShow.maximum, QSize(572, 390));
}

TEST(Icon, IsAGreyKeypadWithARedStripAndGreenKeysOnTransparency) {
    const QImage icon = QPixmap(kIcon1010Xpm).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    // Transparent pixels are entered too, so the limit of 16 colours includes transparency.
    std::set<QRgb> colours;
    int red = 0, green = 0, redBelowGreen = 0;
    // Starts one past the last row, so red met before any green is not counted as below it.
    int firstGreenRow = 32;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QColor c = icon.pixelColor(x, y);
            colours.insert(icon.pixel(x, y));
            if (c.alpha() == 0) continue;
            ASSERT_EQ(c.alpha(), 255);
            // A hue counts when its channel is more than twice each of the others: (128, 0, 0) is
            // red, while (192, 192, 192) passes neither test and must be a pure grey.
            if (c.red() > 2 * c.green() && c.red() > 2 * c.blue()) {
                ++red;
                if (y > firstGreenRow) ++redBelowGreen;
            } else if (c.green() > 2 * c.red() && c.green() > 2 * c.blue()) {
                ++green;
                firstGreenRow = std::min(firstGreenRow, y);
            } else {
                EXPECT_TRUE(c.red() == c.green() && c.green() == c.blue()) << x << "," << y;
            }
        }
    EXPECT_LE(colours.size(), 16u);
    for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
        EXPECT_EQ(icon.pixelColor(corner).alpha(), 0);
    EXPECT_GT(red, 0);
    EXPECT_GT(green, 0);
    EXPECT_EQ(redBelowGreen, 0);
}

}  // namespace

// The window-toolkit adapter: notifications, drawing, keyboard, window ends,
// modal runs and the Qt pump.
#include <chrono>
#include <thread>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "fakes/fake_toolkit.h"
#include "fakes/modal_deadline.h"
#include "resources/panel_1001.h"
#include "resources/setup_1002.h"
#include "toolkit/qt_services.h"
#include "toolkit/toolkit.h"
#include "toolkit/window_placement.h"

using namespace owl;

namespace {

// The defaulted comparison takes in both code and id, so a test can compare a whole list of
// notices, order included, in one expectation.
struct Notice {
    int code;
    int id;
    bool operator==(const Notice&) const = default;
};

// Stands in for a real panel: it keeps what reached it in order of arrival and acts on none of it,
// so a test can check exactly which notices and ticks came through.
class RecordingDialog : public TDialog {
public:
    using TDialog::TDialog;
    std::vector<Notice> notices;
    std::vector<unsigned> ticks;
    void EvTimer(unsigned id) override { ticks.push_back(id); }

protected:
    // The notice is recorded before the id is looked at, so OK and Cancel are listed too, although
    // they alone return false.
    bool Dispatch(int code, int id) override {
        notices.push_back({code, id});
        return id != IDOK && id != IDCANCEL;
    }
};

class ToolkitTest : public ::testing::Test {
protected:
    FakeToolkit tk;
};

TEST_F(ToolkitTest, KeysReportClickAndSteppersReportOnlyTheirArrows) {
    RecordingDialog panel(nullptr, kPanelResourceId);
    panel.Create();
    HWND h = panel.GetHandle();
    // The encoder is one of the controls that start disabled, and a disabled one would send
    // nothing. The remote key below needs no such call.
    EnableWindow(GetDlgItem(h, kIdEncoder), true);

    QTest::mouseClick(qobject_cast<QPushButton*>(GetDlgItem(h, kIdKeyRemote)), Qt::LeftButton);
    QWidget* encoder = GetDlgItem(h, kIdEncoder);
    QTest::mouseClick(encoder->findChild<QToolButton*>("lineUp"), Qt::LeftButton);
    QTest::mouseClick(encoder->findChild<QToolButton*>("lineDown"), Qt::LeftButton);
    // The trough between the arrows.
    QTest::mouseClick(encoder, Qt::LeftButton, {}, QPoint(encoder->width() / 2, encoder->height() / 2));

    // Four clicks were made but three notices are expected: the click on the trough must add none.
    EXPECT_EQ(panel.notices,
              (std::vector<Notice>{{BN_CLICKED, kIdKeyRemote}, {SB_LINEUP, kIdEncoder}, {SB_LINEDOWN, kIdEncoder}}));
}

// Both controls are left as Create made them, with no EnableWindow. The second click goes to the
// arrow inside the stepper, because disabling a Qt widget disables its children as well.
TEST_F(ToolkitTest, DisabledControlsSendNothing) {
    RecordingDialog panel(nullptr, kPanelResourceId);
    panel.Create();
    HWND h = panel.GetHandle();
    QTest::mouseClick(qobject_cast<QPushButton*>(GetDlgItem(h, kIdKeyNorm)), Qt::LeftButton);
    QTest::mouseClick(GetDlgItem(h, kIdAdjustMarginPlus)->findChild<QToolButton*>("lineUp"), Qt::LeftButton);
    EXPECT_TRUE(panel.notices.empty());
}

struct KeyPress {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Qt reports Shift+Tab as a key of its own, Backtab, and tells the Enter of the keypad from
// Return, so each of these needs its own row.
const KeyPress kNavigationKeys[] = {
    {Qt::Key_Tab, Qt::NoModifier},    {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Up, Qt::NoModifier},
    {Qt::Key_Down, Qt::NoModifier},   {Qt::Key_Left, Qt::NoModifier},       {Qt::Key_Right, Qt::NoModifier},
    {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier},
};

// The keys and stepping controls that only a remote supply enables.
constexpr int kRemoteControls[] = {kIdKeyU,
                                   kIdKeyUV,
                                   kIdKeyNorm,
                                   kIdKeyI,
                                   kIdKeyEnt,
                                   kIdKeyFine,
                                   kIdKeyP,
                                   kIdKeyOutput,
                                   kIdKeyMarginPlus,
                                   kIdKeyMarginNorm,
                                   kIdKeyMarginMinus,
                                   kIdKeySave,
                                   kIdEncoder,
                                   kIdAdjustMarginPlus,
                                   kIdAdjustMarginMinus};

// The id of the control that has the focus.
class PanelKeyboard : public ToolkitTest, public ::testing::WithParamInterface<int> {};

TEST_P(PanelKeyboard, TabArrowsAndEnterLeaveTheFocusWhereItWasAndPressNothing) {
    RecordingDialog panel(nullptr, kPanelResourceId);
    panel.Create();
    panel.Show(true);
    HWND h = panel.GetHandle();
    // A disabled control can't take the focus. With these left disabled, the focus would have few
    // places to move to and the test would prove little.
    for (int id : kRemoteControls) EnableWindow(GetDlgItem(h, id), true);
    QWidget* focused = GetDlgItem(h, GetParam());
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // panel has to be activated before the focus is set and checked.
    QApplication::setActiveWindow(h);
    focused->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focused);

    // Each key goes to whatever has the focus at that moment, as a user's would. If one key moves
    // it, that expectation fails and names the key, and the rest are still tried.
    for (const KeyPress& press : kNavigationKeys) {
        QTest::keyClick(QApplication::focusWidget(), press.key, press.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), focused) << "after " << QKeySequence(press.key).toString().toStdString();
    }
    // Checked once after all eight keys. A Return that clicked the focused button would have left
    // a BN_CLICKED here.
    EXPECT_TRUE(panel.notices.empty());
}

// An entry field, the remote key, a key that only remote enables, an entry key.
INSTANTIATE_TEST_SUITE_P(FocusOn, PanelKeyboard,
                         ::testing::Values(kIdEntryOutputVoltage, kIdKeyRemote, kIdKeyU, kIdKeyInU));

TEST_F(ToolkitTest, EntryFieldTakesOnlyWhatFitsItsWidth) {
    RecordingDialog panel(nullptr, kPanelResourceId);
    panel.Create();
    auto* narrow = qobject_cast<QLineEdit*>(GetDlgItem(panel.GetHandle(), kIdEntryVoltageLimit));
    // Thirteen digits are more than the field may take. The number that fits is left open: at
    // least one and at most twelve.
    QTest::keyClicks(narrow, "1234567890123");
    const int taken = static_cast<int>(narrow->text().size());
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, 13);
    // What was taken must be the beginning of what was typed: a digit too many is dropped and
    // doesn't push out an earlier one.
    EXPECT_EQ(narrow->text(), QString("1234567890123").left(taken));
}

TEST_F(ToolkitTest, GetWindowTextCopiesAtMostSizeMinusOneCharacters) {
    RecordingDialog panel(nullptr, kPanelResourceId);
    panel.Create();
    HWND field = GetDlgItem(panel.GetHandle(), kIdEntryOutputVoltage);
    SetWindowText(field, "123456789012");
    // Filled with nine x's and the terminator, so that any place the copy doesn't write would show
    // in the comparison. Of the twelve characters in the field, nine fit beside the terminator.
    char buffer[10] = "xxxxxxxxx";
    EXPECT_EQ(GetWindowText(field, buffer, 10), 9);
    EXPECT_STREQ(buffer, "123456789");
    // A null window gives length 0 and still writes the terminator, so the 123456789 from the call
    // before must be gone.
    EXPECT_EQ(GetWindowText(nullptr, buffer, 10), 0);
    EXPECT_STREQ(buffer, "");
}

// Dark pixels inside a display, i.e. drawn text.
int InkIn(QWidget* w) {
    // grab() has the widget paint itself into a pixmap. Three pixels at each edge are left out so
    // that the frame isn't counted as text: in an image 100 wide, x runs from 3 to 96. Grey goes
    // from 0 to 255, and only values below 96 count as ink. An image six pixels or less in either
    // direction gives 0.
    const QImage image = w->grab().toImage();
    int ink = 0;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            if (qGray(image.pixel(x, y)) < 96) ++ink;
    return ink;
}

TEST_F(ToolkitTest, ADisplayKeepsItsTextThroughRepaints) {
    RecordingDialog panel(nullptr, kPanelResourceId);
    panel.Create();
    panel.Show(true);
    HWND display = GetDlgItem(panel.GetHandle(), kIdVoltage);
    // The display must start empty, or the ink counted later would prove nothing about the text
    // drawn.
    ASSERT_EQ(InkIn(display), 0);
    TFont font("Arial", 32, 16, 0, 0, FW_BOLD, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0);
    TWindowDC dc(display);
    dc.SelectObject(font);
    dc.TextOut(2, 2, "12.34", -1);

    // The device context is still in scope here, so the text has to show without waiting for its
    // destruction.
    const int drawn = InkIn(display);
    EXPECT_GT(drawn, 0);
    // Hiding, showing and repainting each make the widget draw itself anew. The same ink
    // afterwards means that the display keeps the text itself, not just the pixels once put on the
    // screen.
    panel.Show(false);
    panel.Show(true);
    display->repaint();
    EXPECT_EQ(InkIn(display), drawn);
    const DrawnText text = GetDrawnText(display);
    EXPECT_EQ(text.text, "12.34");
    EXPECT_EQ(text.fontHeight, 32);
    EXPECT_EQ(text.x, 2);
    EXPECT_EQ(text.y, 2);
}

// The display draws its own box: the same pixels as the style's plain box,
// at each line width.
TEST_F(ToolkitTest, ADisplaysBoxIsTheStylesPlainBox) {
    RecordingDialog panel(nullptr, kPanelResourceId);
    panel.Create();
    panel.Show(true);
    auto* display = qobject_cast<QFrame*>(GetDlgItem(panel.GetHandle(), kIdVoltage));
    // The cast gives null if the display is not a QFrame, and the lines below use the pointer.
    ASSERT_NE(display, nullptr);
    // The parent is the display's own, so both frames share coordinates and surroundings. This
    // local is declared after the panel and therefore destroyed before it. In the other order Qt
    // would delete it as a child, although it lives on the stack.
    QFrame plain(display->parentWidget());
    plain.setFrameStyle(QFrame::Box | QFrame::Plain);
    plain.setGeometry(display->geometry());
    for (const int line : {1, 2, 3}) {
        // Adds the line width to the message of a failure in this pass.
        SCOPED_TRACE(line);
        display->setLineWidth(line);
        plain.setLineWidth(line);
        // The two frames cover the same rectangle, so only the one being grabbed is shown.
        display->show();
        plain.hide();
        const QImage drawn = display->grab().toImage();
        display->hide();
        plain.show();
        EXPECT_EQ(plain.grab().toImage(), drawn);
    }
}

class PaintCount : public QObject {
public:
    int paints = 0;

protected:
    // Counts paint events and passes them on. The base filter returns false, so the watched widget
    // still gets the event and really paints.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The same text in the same place and font is left as it is on the screen;
// any change to one of them is painted.
TEST_F(ToolkitTest, ADisplayIsPaintedAgainOnlyWhenWhatItShowsChanges) {
    RecordingDialog panel(nullptr, kPanelResourceId);
    panel.Create();
    panel.Show(true);
    HWND display = GetDlgItem(panel.GetHandle(), kIdVoltage);
    TFont large("Arial", 32, 16, 0, 0, FW_BOLD, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0);
    TFont small("Arial", 24, 12, 0, 0, FW_BOLD, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0);
    struct Draw {
        const TFont* font;
        int x;
        const char* text;
        bool painted;
    };
    // Each row is judged against the one before it. The third changes the text, the fourth the
    // font and the fifth the position from 2 to 4, while the second and the sixth repeat their
    // predecessor and must not paint.
    const Draw draws[] = {
        {&large, 2, "12.34", true}, {&large, 2, "12.34", false}, {&large, 2, "12.35", true},
        {&small, 2, "12.35", true}, {&small, 4, "12.35", true},  {&small, 4, "12.35", false},
    };
    PaintCount count;
    display->installEventFilter(&count);
    // Lets the paint caused by showing the panel happen now. Left waiting, it would be counted for
    // the first row, which would then pass without painting its text.
    QApplication::processEvents();
    for (const Draw& d : draws) {
        count.paints = 0;
        // A new context is made for each row, so what was drawn last has to be remembered by the
        // display and not by the context.
        TWindowDC dc(display);
        dc.SelectObject(*d.font);
        dc.TextOut(d.x, 2, d.text, -1);
        // Qt delivers a requested repaint from the event loop, so the count can't be read before
        // the events are processed. One change may bring more than one paint event, hence the test
        // for more than zero.
        QApplication::processEvents();
        EXPECT_EQ(count.paints > 0, d.painted) << d.text << " at " << d.x << " in " << d.font->Height();
    }
}

TEST_F(ToolkitTest, FontsTakeTheCellHeightAndAverageWidthTheyAskFor) {
    for (int height : {32, 24}) {
        TFont font("Arial", height, height / 2, 0, 0, FW_BOLD, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0);
        // For a height of 32 the font's cell must measure 28 to 32 pixels and its average
        // character 15 to 17. For 24 the ranges are 20 to 24 and 11 to 13. The cell may fall short
        // but never exceed what was asked.
        EXPECT_LE(QFontMetrics(font.Font()).height(), height);
        EXPECT_GE(QFontMetrics(font.Font()).height(), height - 4);
        EXPECT_NEAR(QFontMetrics(font.Font()).averageCharWidth(), height / 2, 1) << height;
        EXPECT_TRUE(font.Font().bold());
    }
}

// An application with the panel in a frame. Its loop first hands control to whileRunning, when the
// windows already exist, and then pumps until the quit request. A test puts its actions there,
// because Run returns only after the windows are gone.
class TestApp : public TApplication {
public:
    RecordingDialog* client = nullptr;
    TFrameWindow* frame = nullptr;
    std::function<void()> whileRunning;

protected:
    // The client has to exist before the frame that is built around it. Both pointers are kept for
    // the tests, which still ask them for their handles after Run.
    void InitMainWindow() override {
        client = new RecordingDialog(nullptr, kPanelResourceId);
        frame = new TFrameWindow(nullptr, "Frame", client, true);
        frame->Attr.Style = WS_VISIBLE | WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX;
        SetMainWindow(frame);
    }
    int MessageLoop() override {
        if (whileRunning) whileRunning();
        while (!Toolkit().PumpMessages(-1)) {
        }
        // An arbitrary value, so that a test can tell that Run returns the result of this loop.
        return 7;
    }
};

TEST_F(ToolkitTest, DestroyingTheClientClosesTheFrameAndPostsQuit) {
    TestApp app;
    bool clientGoneFirst = false;
    app.whileRunning = [&] {
        EXPECT_EQ(app.frame->GetHandle()->size(), QSize(572, 390));
        app.client->CmOk();
        // Has to be looked at inside the run, straight after CmOk: the client's window is gone
        // while the frame's still stands. Once Run has returned both handles are null and the
        // order can't be seen.
        clientGoneFirst = app.client->GetHandle() == nullptr && app.frame->GetHandle() != nullptr;
    };
    EXPECT_EQ(app.Run(), 7);
    EXPECT_TRUE(clientGoneFirst);
    EXPECT_EQ(app.frame->GetHandle(), nullptr);
    EXPECT_TRUE(tk.quitPosted);
}

TEST_F(ToolkitTest, TheUsersCloseOfTheFrameEndsTheRun) {
    TestApp app;
    // The close goes to the frame's own widget, the reverse of the test above: here the frame goes
    // first and must take the client with it.
    app.whileRunning = [&] { tk.Script([&] { app.frame->GetHandle()->close(); }); };
    app.Run();
    EXPECT_EQ(app.client->GetHandle(), nullptr);
    EXPECT_EQ(app.frame->GetHandle(), nullptr);
    EXPECT_TRUE(tk.quitPosted);
}

TEST_F(ToolkitTest, ADestroyedWindowLosesItsTimers) {
    RecordingDialog panel(nullptr, kPanelResourceId);
    panel.Create();
    // Success is reported as the timer's id, here 1, and failure as 0.
    ASSERT_EQ(SetTimer(panel.GetHandle(), 1, 100, nullptr), 1u);
    tk.FireTimer(1);
    // Only the window goes. The dialog object lives on, so its list can show that the second
    // firing added no tick and that a timer can no longer be set on it.
    panel.Destroy();
    tk.FireTimer(1);
    EXPECT_EQ(panel.ticks, std::vector<unsigned>{1});
    EXPECT_EQ(SetTimer(panel.GetHandle(), 1, 100, nullptr), 0u);
}

class TransferRecord : public TTransferRecord {
public:
    // The order matches the one in which ComboDialog makes its boxes: first belongs to the port
    // list, second to the period list. The pointers lead into this record, which must therefore
    // outlive their use.
    std::vector<TComboBoxData*> Fields() override { return {&first, &second}; }
    TComboBoxData first, second;
};

class ComboDialog : public TDialog {
public:
    explicit ComboDialog(TWindow* parent) : TDialog(parent, kSetupResourceId) {
        one = new TComboBox(this, kIdSetupPortList, 20);
        two = new TComboBox(this, kIdSetupPeriodList, 20);
    }
    TComboBox* one;
    TComboBox* two;
};

TEST_F(ToolkitTest, AModalRunFillsTheControlsAndCopiesThemBackOnlyOnOk) {
    TransferRecord record;
    for (const char* s : {"a", "b", "c"}) record.first.AddString(s);
    record.first.Select(1);
    record.second.AddString("x");
    record.second.Select(0);

    // Cancel comes first on purpose. The OK run then starts from the same record, and finding
    // entry 1 selected again shows that the cancelled choice of entry 2 was not copied.
    for (int answer : {IDCANCEL, IDOK}) {
        ComboDialog dialog(nullptr);
        dialog.SetTransferBuffer(&record);
        // currentIndex() gives -1 when nothing is selected, so -2 can only mean that the answer
        // below never ran.
        int shown = -2;
        // Plays the user while the dialog is open: notes what the box was filled with, picks the
        // third entry and then presses the button under test.
        tk.answerModal = [&](TDialog& d) {
            auto* box = qobject_cast<QComboBox*>(GetDlgItem(d.GetHandle(), kIdSetupPortList));
            shown = box->currentIndex();
            box->setCurrentIndex(2);
            d.EvCommand(BN_CLICKED, answer);
        };
        EXPECT_EQ(dialog.Execute(), answer);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(dialog.GetHandle(), nullptr);
        // The choice of 2 reaches the record with OK. With Cancel it stays at 1.
        EXPECT_EQ(record.first.GetSelIndex(), answer == IDOK ? 2 : 1);
    }
}

// The real pump on Qt's event loop.
class QtServicesTest : public ::testing::Test {
protected:
    // Code under test reaches the services through Toolkit(), so they must be installed there. The
    // member is built before this body runs and destroyed after the destructor's, so the installed
    // pointer is valid for as long as it is set.
    QtServicesTest() { SetToolkit(&qt); }
    ~QtServicesTest() override { SetToolkit(nullptr); }
    QtToolkitServices qt;
};

TEST_F(QtServicesTest, AWaitingPumpWakesForPostedWorkAndReportsTheQuitRequest) {
    std::vector<int> order;
    qt.Post([&] { order.push_back(1); });
    qt.Post([&] {
        order.push_back(2);
        qt.PostQuitMessage();
    });
    // The limit ends the loop if the pump keeps returning without reporting the quit request.
    int steps = 0;
    while (!qt.PumpMessages(-1) && steps < 100) ++steps;
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(qt.QuitPosted());
    // With the request out, even a wait without a bound returns at once.
    EXPECT_TRUE(qt.PumpMessages(-1));
}

// With nothing to do, a bounded wait sleeps to its bound and returns by
// itself; one that ignored its bound would be ended by the watchdog's quit
// request, one that did not wait would return at once.
TEST_F(QtServicesTest, ABoundedWaitReturnsWithNothingToDo) {
    constexpr int kBoundMs = 50;
    // Work left over from earlier tests would end the wait early.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [this] { qt.PostQuitMessage(); });
    // Twenty times the bound, one second. A pump ended by this request returns true, which the
    // expectation below refuses.
    watchdog.start(20 * kBoundMs);
    QElapsedTimer clock;
    clock.start();

    EXPECT_FALSE(qt.PumpMessages(kBoundMs));
    // Coarse timers may fire a few percent early.
    EXPECT_GE(clock.elapsed(), kBoundMs * 9 / 10);
}

TEST_F(QtServicesTest, DiscardedWorkNeverRuns) {
    bool ran = false;
    qt.Post([&] { ran = true; });
    qt.DiscardPosted();
    // A bound of 0 runs what is ready and doesn't wait, so work still queued would run here, while
    // the local it refers to is alive.
    qt.PumpMessages(0);
    EXPECT_FALSE(ran);
}

TEST_F(QtServicesTest, TimersTickTheirWindowUntilKilled) {
    RecordingDialog panel(nullptr, kPanelResourceId);
    panel.Create();
    ASSERT_TRUE(qt.SetTimer(panel, 1, 1));
    // Two ticks show that the timer repeats. Should they not come, the loop gives up after at most
    // 1000 waits of 5 ms.
    for (int i = 0; i < 1000 && panel.ticks.size() < 2; ++i) qt.PumpMessages(5);
    EXPECT_GE(panel.ticks.size(), 2u);
    qt.KillTimer(panel, 1);
    const std::size_t ticks = panel.ticks.size();
    // Up to 10 ms of pumping for a timer with a period of 1 ms: one still running would add to the
    // count.
    for (int i = 0; i < 5; ++i) qt.PumpMessages(2);
    EXPECT_EQ(panel.ticks.size(), ticks);
}

// A tick whose handler waits with the pump running still lets the next ticks
// in, one at a time, as a send or a box does.
TEST_F(QtServicesTest, TicksReachAHandlerThatWaitsWithThePumpRunning) {
    class WaitingDialog : public RecordingDialog {
    public:
        using RecordingDialog::RecordingDialog;
        int depth = 0;
        int deepest = 0;
        // Only the outermost call pumps, until four ticks are in. The first tick sets depth to 1.
        // The second arrives inside that wait, raises it to 2 and returns at once, as do the third
        // and fourth. Ticks held back until the handler returned would leave deepest at 1.
        void EvTimer(unsigned id) override {
            RecordingDialog::EvTimer(id);
            deepest = std::max(deepest, ++depth);
            if (depth == 1)
                for (int i = 0; i < 200 && ticks.size() < 4; ++i) Toolkit().PumpMessages(5);
            --depth;
        }
    };
    WaitingDialog panel(nullptr, kPanelResourceId);
    panel.Create();
    ASSERT_TRUE(qt.SetTimer(panel, 1, 1));
    for (int i = 0; i < 200 && panel.ticks.empty(); ++i) qt.PumpMessages(5);
    EXPECT_GE(panel.ticks.size(), 4u);
    EXPECT_EQ(panel.deepest, 2);
}

// Two ticks come due in one pass of the loop, and the first to run kills the
// other's timer: that tick is dropped, not run for a timer that is gone.
TEST_F(QtServicesTest, ATickWhoseTimerIsKilledWhileItWaitsNeverRuns) {
    class Killing : public RecordingDialog {
    public:
        using RecordingDialog::RecordingDialog;
        void EvTimer(unsigned id) override {
            RecordingDialog::EvTimer(id);
            // Each timer kills the other, so the test needn't know which of the two is run first.
            Toolkit().KillTimer(*this, id == 1 ? 2 : 1);
        }
    };
    Killing panel(nullptr, kPanelResourceId);
    panel.Create();
    ASSERT_TRUE(qt.SetTimer(panel, 1, 1));
    ASSERT_TRUE(qt.SetTimer(panel, 2, 1));
    // Both are due before the pump looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 0; i < 5; ++i) qt.PumpMessages(2);
    // Without a tick the loop below would check nothing and pass.
    ASSERT_FALSE(panel.ticks.empty());
    for (unsigned id : panel.ticks) EXPECT_EQ(id, panel.ticks.front());
}

// A loop that the services do not run (a context menu's, a file dialog's) is
// opened in the pass of the pump in which a tick came due ahead of it: the
// ticks still reach the window inside it.
TEST_F(QtServicesTest, ATickDueInThePassThatOpensALoopOfItsOwnRunsInIt) {
    constexpr int kTickMs = 2;
    RecordingDialog panel(nullptr, kPanelResourceId);
    panel.Create();
    ASSERT_TRUE(qt.SetTimer(panel, 1, kTickMs));
    std::size_t ticksInLoop = 0;
    // The single shot is due after 6 ms and the panel's tick after 2. The sleep of 20 ms further
    // down lets both fall due before the pump looks, so one pass finds them together.
    QTimer::singleShot(3 * kTickMs, [&] {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (panel.ticks.size() >= 3) loop.quit();
        });
        poll.start(1);
        // Ends the loop after two seconds if the ticks don't come, so the test fails instead of
        // hanging. With the loop as its context, the shot is dropped if the loop is gone by then.
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        // Taken as soon as the loop ends, so ticks that come later can't make up for missing ones.
        ticksInLoop = panel.ticks.size();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10 * kTickMs));
    qt.PumpMessages(0);
    EXPECT_GE(ticksInLoop, 3u);
}

// Caption, text and owner as the panel's port box has them.
TEST_F(QtServicesTest, ABoxOpensCentredOnItsOwnerOrTheScreenAndWideEnoughForItsCaption) {
    RecordingDialog panel(nullptr, kPanelResourceId);
    panel.Create();
    // Moves the panel off to one side, so that its middle and the screen's are different places to
    // be centred on.
    panel.GetHandle()->move(30, 40);
    panel.Show(true);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString caption = QStringLiteral("Open Rs232 COM Port");
    for (TWindow* owner : {static_cast<TWindow*>(&panel), static_cast<TWindow*>(nullptr)}) {
        const QRect over = owner ? panel.GetHandle()->frameGeometry() : screen;
        QRect shown;
        // MessageBox doesn't return while the box is up, so the look at it is queued beforehand
        // and runs in the box's own loop. The geometry is read before the close.
        QTimer::singleShot(0, [&shown] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            shown = box->frameGeometry();
            box->close();
        });
        qt.MessageBox(owner, "Open Com2 Fail !", caption.toStdString(), MB_ICONEXCLAMATION);
        ASSERT_TRUE(shown.isValid());
        // Twice the middle, to stay in whole numbers: x 30 and width 5 give 65 rather than 32.5.
        // The limit of 8 below therefore stands for 4 pixels, both directions added together.
        const auto middle = [](const QRect& r) { return QPoint(2 * r.x() + r.width(), 2 * r.y() + r.height()); };
        // Within a few pixels: the style may still round the box's size once shown.
        EXPECT_LE((middle(shown) - middle(over)).manhattanLength(), 8) << (owner ? "owner" : "screen");
        EXPECT_GE(shown.width(), CaptionWidth(caption));
        EXPECT_TRUE(screen.contains(shown));
    }
}

// A request names the box by text and caption: one for another box leaves it
// up, its own ends its loop with OK. The deadline ends a box that stays up.
TEST_F(QtServicesTest, AnOpenBoxClosesWhenAskedByItsTextAndCaption) {
    QWidget* shown = nullptr;
    bool upAfterOthers = false;
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget();
        // The first request has the right text with the wrong caption, the second the reverse.
        // Neither may close the box. Only the third matches in both.
        qt.CloseMessageBoxes("TX Char Error!", "Open Rs232 COM Port");
        qt.CloseMessageBoxes("Open Com2 Fail !", " TX Rs232 ");
        upAfterOthers = shown && shown->isVisible();
        qt.CloseMessageBoxes("TX Char Error!", " TX Rs232 ");
    });
    // Must exist before the box opens, since the next call blocks until the box is closed.
    const ModalDeadline deadline(5000);

    EXPECT_EQ(qt.MessageBox(nullptr, "TX Char Error!", " TX Rs232 ", MB_ICONEXCLAMATION), IDOK);

    EXPECT_NE(shown, nullptr);
    EXPECT_TRUE(upAfterOthers);
    // Tells a box closed by its request from one that the deadline had to end.
    EXPECT_FALSE(deadline.Passed());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(CentredOn, StaysOnTheScreen) {
    const QRect screen(0, 0, 800, 600);
    // The middle case: 100 + (400 - 200) / 2 = 200 across and 100 + (300 - 100) / 2 = 200 down.
    EXPECT_EQ(CentredOn(QRect(100, 100, 400, 300), QSize(200, 100), screen), QPoint(200, 200));
    // Centring gives (-200, -100), which is moved to the screen's near edges.
    EXPECT_EQ(CentredOn(QRect(-300, -200, 400, 300), QSize(200, 100), screen), QPoint(0, 0));
    // Centring gives (800, 650). The furthest corner that keeps the whole box in sight is (800 -
    // 200, 600 - 100).
    EXPECT_EQ(CentredOn(QRect(700, 550, 400, 300), QSize(200, 100), screen), QPoint(600, 500));
    // Larger than the screen: its top-left corner stays in sight.
    EXPECT_EQ(CentredOn(screen, QSize(1000, 700), screen), QPoint(0, 0));
}

TEST_F(QtServicesTest, NoBoxIsShownOnceTheQuitRequestIsOut) {
    qt.PostQuitMessage();
    // Nobody in this test closes a box, so one that opened would block here. The call has to
    // return IDOK by itself.
    EXPECT_EQ(qt.MessageBox(nullptr, "text", "caption", MB_ICONEXCLAMATION), IDOK);
}

}  // namespace

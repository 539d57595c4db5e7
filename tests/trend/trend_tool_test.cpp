// The trend's menu entry: the window it makes on first use, beside the panel,
// with the snapshots kept until then.
#include <chrono>
#include <memory>
#include <vector>

#include <QAction>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QIcon>
#include <QLineSeries>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "fakes/snapshots.h"
#include "menu/panel_menu.h"
#include "trend/trend_tool.h"
#include "trend/trend_window.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Runs the trend tool against a real panel and menu, but with a maker and a reporter supplied by
// the fixture in place of the module loader and the message box. Tests trigger the menu entry,
// feed snapshots to the tool and look at the window it made. Setting `why` makes the maker fail,
// and clearing it lets the next try succeed, while `makes` and `reports` record what the tool
// asked for.
struct Report {
    QWidget* parent;
    QString text;
};

class TrendToolTest : public testing::Test {
protected:
    TrendToolTest() {
        panel.setGeometry(10, 10, 300, 200);
        // The panel gets an icon of its own so that a test can tell whether the window took it
        // over.
        QPixmap icon(16, 16);
        icon.fill(Qt::red);
        panel.setWindowIcon(icon);
        panel.show();
    }

    // Makes the window here rather than from the module, or fails while `why` is set.
    TrendTool::MakeWindow Maker() {
        // The lambda reads `why` when it is called, not when the tool is built, so a test can
        // switch between failure and success with the same tool.
        return [this](FilePrompts prompts, TrendModel kept, QString& reason) -> std::unique_ptr<TrendView> {
            ++makes;
            if (!why.isEmpty()) {
                reason = why;
                return nullptr;
            }
            return std::make_unique<TrendWindow>(std::move(prompts), std::move(kept));
        };
    }
    TrendTool::ReportUnavailable Reporter() {
        return [this](QWidget* parent, const QString& text) { reports.push_back({parent, text}); };
    }
    // Gives null while the tool has no window, as casting a null pointer does.
    TrendWindow* Window(TrendTool& tool) { return dynamic_cast<TrendWindow*>(tool.Window()); }
    // `value` gives null for an empty list, where indexing would be out of range.
    QAction* Entry() { return panel.actions().value(0); }

    QWidget panel;
    // Declared after the panel it points to, so it is built after it and destroyed before it.
    PanelMenu menu{&panel};
    QString why;
    int makes = 0;
    std::vector<Report> reports;
};

TEST_F(TrendToolTest, TheEntryOpensTheWindowBesideThePanelAndClosingItLeavesThePanel) {
    TrendTool tool(menu, &panel, FilePrompts{}, false, Maker(), Reporter());
    ASSERT_EQ(panel.actions().size(), 1);
    EXPECT_EQ(Entry()->text(), QStringLiteral("Trend…"));
    EXPECT_EQ(Entry()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_EQ(tool.Window(), nullptr) << "no window before it is asked for";
    Entry()->trigger();
    TrendWindow* window = Window(tool);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->frameGeometry().intersects(panel.frameGeometry())) << "beside the panel, not over it";
    // Copies of one icon share a cache key, so equal keys mean that it is the panel's icon and not
    // a default.
    EXPECT_EQ(window->windowIcon().cacheKey(), panel.windowIcon().cacheKey());
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(panel.isVisible());
    // Closing only hides the window: the same object still takes snapshots and is shown again by
    // the next trigger.
    tool.Observe(Shown(Clock::now(), "12.00"));
    EXPECT_EQ(window->Model().Size(), 1u);
    Entry()->trigger();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Window(tool), window);
    EXPECT_EQ(makes, 1) << "one window, opened again";
    EXPECT_TRUE(reports.empty());
}

TEST_F(TrendToolTest, OpensAtOnceWhenAskedFromTheStart) {
    TrendTool tool(menu, &panel, FilePrompts{}, true, Maker(), Reporter());
    // Waiting runs the event loop, so the window may open from there and not only within the
    // constructor. The pointer is tested first because there may be no window yet.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window(tool) && Window(tool)->isVisible(); }, 5000));
}

TEST_F(TrendToolTest, TheWindowGoesOnFromEverySnapshotTakenBeforeItWasMade) {
    TrendTool tool(menu, &panel, FilePrompts{}, false, Maker(), Reporter());
    const Clock::time_point now = Clock::now();
    tool.Observe(Shown(now - 3s, "12.00"));
    tool.Observe(Shown(now - 2s, "00.00", false));
    tool.Observe(Shown(now - 1s, "12.10"));
    tool.Observe(Shown(now, "12.10"));
    Entry()->trigger();
    ASSERT_NE(Window(tool), nullptr);
    // The offline snapshot counts among the four held but has no point, so the voltage is drawn as
    // two stretches, of one and of two points.
    EXPECT_EQ(Window(tool)->Model().Size(), 4u);
    EXPECT_EQ(Window(tool)->SeriesOf(TrendQuantity::kVoltage).size(), 2u) << "the offline gap came along";
    EXPECT_GE(Window(tool)->TimeAxis()->max().toMSecsSinceEpoch(),
              std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count())
        << "the time shown reaches the latest snapshot";
}

TEST_F(TrendToolTest, AWindowThatCannotBeMadeGivesABoxEachTryAndTheSnapshotsWaitForTheNext) {
    TrendTool tool(menu, &panel, FilePrompts{}, false, Maker(), Reporter());
    const Clock::time_point now = Clock::now();
    why = QStringLiteral("zeltrik-trend.so is in none of /nowhere");
    tool.Observe(Shown(now - 2s, "12.00"));
    // This try fails with one snapshot waiting and the next with two. Each gives its own report,
    // and the try that succeeds hands over all three.
    Entry()->trigger();
    tool.Observe(Shown(now - 1s, "12.05"));
    Entry()->trigger();
    EXPECT_EQ(tool.Window(), nullptr);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].parent, &panel);
    EXPECT_EQ(reports[0].text,
              QStringLiteral("The trend window cannot be opened: zeltrik-trend.so is in none of /nowhere"));

    why.clear();
    // Taken after the failures and before the window exists, so it must join the two already
    // waiting.
    tool.Observe(Shown(now, "12.10"));
    Entry()->trigger();
    ASSERT_NE(Window(tool), nullptr);
    EXPECT_TRUE(Window(tool)->isVisible());
    EXPECT_EQ(Window(tool)->Model().Size(), 3u) << "nothing lost to the failed tries";
    EXPECT_EQ(reports.size(), 2u);
}

}  // namespace

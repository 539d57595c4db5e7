// Where a tool's window goes beside the panel: the geometry on its own, and
// real windows on a screen of the offscreen platform.
#include "menu/tool_placement.h"
#include "menu/beside_panel.h"

#include <QApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct PlaceCase {
    const char* name;
    QRect screen;
    QRect panel;  // frames, as a window manager with a title bar of 20 gives them
    std::vector<QRect> keys;
    QSize size;
    QSize smallest;
    QRect tool;
    QRect panelAfter;
    friend void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }
};

class Placement : public testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, KeepsTheWholeToolOnTheScreenAndOffThePanelsKeys) {
    const PlaceCase& c = GetParam();
    const ToolPlacement placed = PlaceBesidePanel(c.panel, c.keys, c.size, c.smallest, c.screen);
    EXPECT_EQ(placed.tool, c.tool);
    EXPECT_EQ(placed.panel, c.panelAfter);
    EXPECT_TRUE(c.screen.contains(placed.tool));
    EXPECT_TRUE(c.screen.contains(placed.panel));
    const QPoint moved = placed.panel.topLeft() - c.panel.topLeft();
    for (const QRect& key : c.keys) EXPECT_FALSE(placed.tool.intersects(key.translated(moved))) << "over a key";
}

// The panel's frame under openbox (572 x 390 and its frame of 1, 1, 20, 1):
// its title bar, its keypad on the right and its row of entry fields below.
std::vector<QRect> PanelKeys(QPoint at) {
    return {QRect(at, QSize(574, 20)), QRect(at + QPoint(300, 20), QSize(274, 391)),
            QRect(at + QPoint(0, 320), QSize(574, 91))};
}
const QSize kPanel(574, 411);
const QSize kTrend(642, 545);
const QSize kSmallestTrend(482, 505);
const QSize kSequence(762, 425);
const QSize kSmallestSequence(562, 345);

INSTANTIATE_TEST_SUITE_P(
    Screens, Placement,
    testing::Values(PlaceCase{"BesideTheCentredPanelOnAWideScreen", QRect(0, 0, 1920, 1080),
                              QRect(QPoint(673, 334), kPanel), PanelKeys({673, 334}), kTrend, kSmallestTrend,
                              QRect(QPoint(1255, 334), kTrend), QRect(QPoint(673, 334), kPanel)},
                    // No room beside it even for the smallest trend: the panel moves up,
                    // as little as it must, and the trend goes below it.
                    PlaceCase{"ThePanelMakesRoomOnA1280By1024Screen", QRect(0, 0, 1280, 1024),
                              QRect(QPoint(353, 306), kPanel), PanelKeys({353, 306}), kTrend, kSmallestTrend,
                              QRect(QPoint(353, 479), kTrend), QRect(QPoint(353, 60), kPanel)},
                    PlaceCase{"TheSequenceWindowToo", QRect(0, 0, 1280, 1024), QRect(QPoint(353, 306), kPanel),
                              PanelKeys({353, 306}), kSequence, kSmallestSequence, QRect(QPoint(353, 599), kSequence),
                              QRect(QPoint(353, 180), kPanel)},
                    // A tool that fits nowhere as it is, but does cut to the room on the right.
                    PlaceCase{"CutToTheRoomBesideThePanel", QRect(0, 0, 1920, 1080), QRect(QPoint(100, 100), kPanel),
                              PanelKeys({100, 100}), QSize(1400, 700), kSmallestTrend, QRect(682, 100, 1238, 700),
                              QRect(QPoint(100, 100), kPanel)},
                    // No screen room for both: over the part of the panel without keys.
                    PlaceCase{"OverThePartOfThePanelWithoutKeys",
                              QRect(0, 0, 1000, 800),
                              QRect(100, 100, 800, 600),
                              {QRect(100, 100, 800, 20), QRect(500, 120, 400, 580)},
                              QSize(400, 500),
                              QSize(400, 500),
                              QRect(0, 300, 400, 500),
                              QRect(100, 100, 800, 600)},
                    // Placed before it was framed: the title bar above the screen comes back.
                    PlaceCase{"APanelWithItsTitleBarOffTheScreenComesBack", QRect(0, 0, 1024, 768),
                              QRect(QPoint(226, -20), kPanel), PanelKeys({226, -20}), kSequence, kSmallestSequence,
                              QRect(226, 419, 762, 349), QRect(QPoint(226, 0), kPanel)},
                    // A screen whose origin is not the desktop's.
                    PlaceCase{"OnASecondScreen", QRect(1920, 0, 1280, 1024), QRect(QPoint(2273, 306), kPanel),
                              PanelKeys({2273, 306}), kTrend, kSmallestTrend, QRect(QPoint(2273, 479), kTrend),
                              QRect(QPoint(2273, 60), kPanel)}),
    [](const auto& info) { return std::string(info.param.name); });

// Real windows on the offscreen platform's screen (1280 x 1024, with frames,
// from the test's configuration): a panel of keys in the middle of it, as a
// window manager first shows one, and a tool too big to go beside it.
class ShownBesidePanel : public testing::Test {
protected:
    ShownBesidePanel() {
        panel.setWindowTitle(QStringLiteral("panel"));
        auto* grid = new QGridLayout(&panel);
        grid->setColumnStretch(0, 1);
        for (int row = 0; row < 4; ++row) grid->addWidget(new QPushButton(QStringLiteral("key"), &panel), row, 1);
        grid->addWidget(new QLineEdit(&panel), 4, 0, 1, 2);
        panel.resize(572, 390);
        panel.show();
        const QRect screen = panel.screen()->availableGeometry();
        panel.move(screen.center() - panel.rect().center());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
        tool.resize(640, 520);
        tool.setMinimumSize(480, 480);
    }

    // Everything of the panel that must stay in reach, where it is now.
    std::vector<QRect> Keys() const {
        std::vector<QRect> keys{
            QRect(panel.frameGeometry().topLeft(), QPoint(panel.frameGeometry().right(), panel.geometry().top() - 1))};
        for (const QWidget* key : panel.findChildren<QWidget*>())
            if (qobject_cast<const QPushButton*>(key) || qobject_cast<const QLineEdit*>(key))
                keys.emplace_back(key->mapToGlobal(QPoint(0, 0)), key->size());
        return keys;
    }

    void ExpectInReachAndOnTheScreen() const {
        const QRect screen = panel.screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(tool.frameGeometry())) << "the whole frame, title bar included";
        EXPECT_TRUE(screen.contains(panel.frameGeometry()));
        for (const QRect& key : Keys()) EXPECT_FALSE(tool.frameGeometry().intersects(key)) << "over a key";
    }

    QWidget panel;
    QWidget tool;
};

TEST_F(ShownBesidePanel, TheScreenHasFramesAsAWindowManagerGives) {
    const QRect screen = panel.screen()->geometry();
    EXPECT_EQ(screen.size(), QSize(1280, 1024));
    EXPECT_GT(panel.geometry().top(), panel.frameGeometry().top()) << "the offscreen platform gives frames";
}

TEST_F(ShownBesidePanel, ATrendSizedToolMovesThePanelAsideAndCoversNoKey) {
    const QPoint before = panel.frameGeometry().topLeft();
    ShowBesidePanel(tool, *panel.findChild<QPushButton*>());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    ExpectInReachAndOnTheScreen();
    EXPECT_NE(panel.frameGeometry().topLeft(), before) << "no room beside the panel where it was";
    EXPECT_EQ(tool.size(), QSize(640, 520));
    EXPECT_EQ(tool.windowIcon().cacheKey(), panel.windowIcon().cacheKey());
}

TEST_F(ShownBesidePanel, AToolShownAgainIsPlacedAgainByWhereThePanelIsNow) {
    ShowBesidePanel(tool, panel);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    panel.move(panel.screen()->availableGeometry().center() - panel.rect().center());
    ShowBesidePanel(tool, panel);
    ExpectInReachAndOnTheScreen();
}

}  // namespace

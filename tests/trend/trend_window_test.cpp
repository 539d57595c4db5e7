// The trend window, headless.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "fakes/scratch_dir.h"
#include "fakes/snapshots.h"
#include "menu/tool_placement.h"
#include "trend/trend_window.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// Shows a real trend window and reads back its series, axis, legend and saved image. The fixture
// answers the window's file prompts from its own fields and records what was asked and reported,
// so no dialog opens. Tests feed snapshots at offsets from one fixed `now` and then count points
// or non-empty series. Placement beside the panel is checked separately, by arithmetic on
// rectangles without a window.
struct Reported {
    QString caption;
    std::string path;
};

class TrendWindowTest : public testing::Test {
protected:
    FilePrompts Prompts() {
        // The first function stands in for the dialog that asks for a file and the second for the
        // box that reports a failure. Both use fields declared after `window`, which works because
        // they run only once a test presses the button, when the fixture is complete.
        return {[this](QWidget*, const QString& caption, const QString&, const QString&, bool appends) {
                    askedCaption = caption;
                    askedAppends = appends;
                    return answer;
                },
                [this](QWidget*, const QString& caption, const std::string& path) {
                    reported.push_back({caption, path});
                }};
    }
    static std::size_t PointsOf(const std::vector<QLineSeries*>& series) {
        std::size_t n = 0;
        for (const QLineSeries* s : series) n += static_cast<std::size_t>(s->count());
        return n;
    }
    // Counts only series with points, because a series may be present but empty, while each
    // stretch between gaps has one of its own.
    static std::size_t DrawnLines(const std::vector<QLineSeries*>& series) {
        std::size_t n = 0;
        for (const QLineSeries* s : series) n += s->count() > 0 ? 1 : 0;
        return n;
    }
    QString Path(const char* name) const { return QString::fromStdString(dir_ / name); }

    TrendWindow window{Prompts()};
    QString answer;
    QString askedCaption;
    // Starts as true so that the check for false in the image test can pass only if the prompt was
    // really called.
    bool askedAppends = true;
    std::vector<Reported> reported;
    ScratchDir dir_;
    // Read once per test, so all offsets and axis checks are measured from the same instant.
    const Clock::time_point now = Clock::now();
};

TEST_F(TrendWindowTest, IsTitledResizableAndShowsTenMinutesOfOneTenOrSixty) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("TALVEN Remote Control Tester - Trend"));
    // A window of fixed size has equal minimum and maximum sizes.
    EXPECT_NE(window.minimumSize(), window.maximumSize());
    EXPECT_TRUE(window.findChildren<QChartView*>().isEmpty()) << "no charts made before the window is first shown";
    window.show();
    const auto* span = window.findChild<QComboBox*>();
    ASSERT_NE(span, nullptr);
    ASSERT_EQ(span->count(), 3);
    EXPECT_EQ(span->itemText(0), QStringLiteral("1 min"));
    EXPECT_EQ(span->itemText(1), QStringLiteral("10 min"));
    EXPECT_EQ(span->itemText(2), QStringLiteral("60 min"));
    EXPECT_EQ(span->currentIndex(), 1);
    EXPECT_EQ(window.findChildren<QChartView*>().size(), 2) << "voltage and current above, power below";
}

// The drawn count goes 0, 2, 3, then holds at 3 while closed and at 4 while minimised. Each return
// to view adds the one point missed, which shows that the model went on collecting without the
// charts being touched.
TEST_F(TrendWindowTest, KeepsSnapshotsWhileClosedAndDrawsThemWhenShown) {
    window.Observe(Shown(now - 2s, "12.00"));
    window.Observe(Shown(now - 1s, "12.10"));
    EXPECT_EQ(window.Model().Size(), 2u);
    EXPECT_EQ(PointsOf(window.SeriesOf(TrendQuantity::kVoltage)), 0u) << "nothing is drawn while closed";
    window.show();
    EXPECT_EQ(PointsOf(window.SeriesOf(TrendQuantity::kVoltage)), 2u);
    EXPECT_EQ(PointsOf(window.SeriesOf(TrendQuantity::kPower)), 2u);
    window.Observe(Shown(now, "12.20"));
    EXPECT_EQ(PointsOf(window.SeriesOf(TrendQuantity::kVoltage)), 3u);
    // Closed or minimised once its charts exist, it draws nothing either,
    // and catches up when it is seen again.
    window.close();
    window.Observe(Shown(now + 1s, "12.30"));
    EXPECT_EQ(PointsOf(window.SeriesOf(TrendQuantity::kVoltage)), 3u) << "drawn while closed";
    window.show();
    EXPECT_EQ(PointsOf(window.SeriesOf(TrendQuantity::kVoltage)), 4u);
    window.setWindowState(Qt::WindowMinimized);
    window.Observe(Shown(now + 2s, "12.40"));
    EXPECT_EQ(PointsOf(window.SeriesOf(TrendQuantity::kVoltage)), 4u) << "drawn while minimised";
    // Restoring the window must itself bring the charts up to date, as no snapshot follows to do
    // it.
    window.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(PointsOf(window.SeriesOf(TrendQuantity::kVoltage)), 5u);
}

TEST_F(TrendWindowTest, DrawsAGapWhereTheSupplyWasOfflineAndTheLimitsDashed) {
    window.show();
    window.Observe(Shown(now - 3s, "12.00"));
    window.Observe(Shown(now - 2s, "00.00", false));
    window.Observe(Shown(now - 1s, "12.00"));
    window.Observe(Shown(now, "12.00"));
    EXPECT_EQ(DrawnLines(window.SeriesOf(TrendQuantity::kVoltage)), 2u);
    // The limits break at the offline snapshot as well, though their readings did not change.
    EXPECT_EQ(DrawnLines(window.SeriesOf(TrendQuantity::kCurrentLimit)), 2u);
    for (const TrendQuantity q : {TrendQuantity::kVoltageLimit, TrendQuantity::kCurrentLimit})
        for (const QLineSeries* s : window.SeriesOf(q)) EXPECT_EQ(s->pen().style(), Qt::DashLine);
    for (const QLineSeries* s : window.SeriesOf(TrendQuantity::kVoltage)) EXPECT_EQ(s->pen().style(), Qt::SolidLine);
    // Back online for good: the broken line is drawn as one again.
    window.findChild<QComboBox*>()->setCurrentIndex(0);
    // With a span of 1 minute the axis ends at or after this snapshot, so it starts no earlier
    // than `now` less 1 s. The offline snapshot at 2 s before `now` and the point ahead of it have
    // scrolled out, which leaves one line.
    window.Observe(Shown(now + 59s, "12.00"));
    EXPECT_EQ(DrawnLines(window.SeriesOf(TrendQuantity::kVoltage)), 1u);
}

// The legend draws each entry as a stretch of its line: a limit's is dashed,
// its value's solid, where a square would show both alike.
TEST_F(TrendWindowTest, TheLegendShowsALimitDashedAndItsValueSolid) {
    window.show();
    window.Observe(Shown(now, "12.00"));
    // Keeps the first marker of each label, so a quantity drawn in several stretches counts once.
    std::vector<std::pair<QString, Qt::PenStyle>> entries;
    for (const QChartView* view : window.findChildren<QChartView*>()) {
        QLegend* legend = view->chart()->legend();
        EXPECT_EQ(legend->markerShape(), QLegend::MarkerShapeFromSeries);
        // A line broken by a gap has a marker a stretch, all but the first hidden.
        for (QLegendMarker* marker : legend->markers())
            if (std::none_of(entries.begin(), entries.end(),
                             [marker](const auto& e) { return e.first == marker->label(); }))
                entries.emplace_back(marker->label(), marker->pen().style());
    }
    const std::vector<std::pair<QString, Qt::PenStyle>> expected = {
        {"Voltage", Qt::SolidLine},      {"Current", Qt::SolidLine}, {"Voltage limit", Qt::DashLine},
        {"Current limit", Qt::DashLine}, {"Power", Qt::SolidLine},
    };
    // The order of the entries does not matter here. The size check after the loop rules out any
    // beyond these five.
    for (const auto& entry : expected)
        EXPECT_NE(std::find(entries.begin(), entries.end(), entry), entries.end()) << entry.first.toStdString();
    EXPECT_EQ(entries.size(), expected.size());
}

struct PlaceCase {
    const char* name;
    QRect panel;
    QRect expected;
};

// The test framework finds this by its argument's type and prints the name in a failure in place
// of the raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class TrendPlacement : public testing::TestWithParam<PlaceCase> {};

// A 1920 x 1080 screen and a 600 x 500 trend.
TEST_P(TrendPlacement, GoesBesideOrBelowThePanelAndOverItOnlyWithoutRoom) {
    const PlaceCase& c = GetParam();
    const QRect screen(0, 0, 1920, 1080);
    // The tool's preferred and smallest sizes are the same here, so it cannot be shrunk to fit and
    // only its position can vary.
    const QRect placed = PlaceBesidePanel(c.panel, {}, QSize(600, 500), QSize(600, 500), screen).tool;
    EXPECT_EQ(placed, c.expected);
    EXPECT_TRUE(screen.contains(placed));
}

// The gap to the panel is 8 pixels: 100 + 580 + 8 = 688 on the right, 100 + 400 + 8 = 508 below,
// 1300 - 8 - 600 = 692 on the left, 540 - 8 - 500 = 32 above. In the first case there is room
// below too, and in the second on the left, so those two also fix the preference. The last goes to
// the screen's far corner, 1920 - 600 and 1080 - 500.
INSTANTIATE_TEST_SUITE_P(
    Screens, TrendPlacement,
    testing::Values(PlaceCase{"RightWhenThereIsRoom", QRect(100, 100, 580, 400), QRect(688, 100, 600, 500)},
                    PlaceCase{"BelowWhenTheRightIsFull", QRect(1300, 100, 580, 400), QRect(1300, 508, 600, 500)},
                    PlaceCase{"LeftWhenRightAndBelowAreFull", QRect(1300, 500, 580, 560), QRect(692, 500, 600, 500)},
                    PlaceCase{"AboveAsTheLastRoom", QRect(0, 540, 1920, 540), QRect(0, 32, 600, 500)},
                    // No room anywhere: over as little of the panel as can be.
                    PlaceCase{"OverThePanelWithoutRoom", QRect(0, 0, 1900, 1060), QRect(1320, 580, 600, 500)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrendWindowTest, ScrollsOverTheChosenSpanWithTheLatestSnapshotInIt) {
    window.show();
    window.Observe(Shown(now - 5min, "11.00"));
    window.Observe(Shown(now, "12.00"));
    const auto span = [&] { return window.TimeAxis()->min().msecsTo(window.TimeAxis()->max()); };
    // How far the axis reaches past `now`. It is read afresh at each call, so it follows the
    // changes of span and the later snapshot.
    const auto ahead = [&] {
        return window.TimeAxis()->max().toMSecsSinceEpoch() -
               std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    };
    EXPECT_EQ(span(), 10 * 60 * 1000);
    EXPECT_GE(ahead(), 0);
    // The axis ends on the next tenth of the span, so it runs ahead by less than one step: 60 s
    // for 10 minutes here, and 6 s for 1 minute below.
    EXPECT_LT(ahead(), 60 * 1000);
    EXPECT_EQ(PointsOf(window.SeriesOf(TrendQuantity::kVoltage)), 2u);
    window.findChild<QComboBox*>()->setCurrentIndex(0);
    EXPECT_EQ(span(), 60 * 1000);
    EXPECT_LT(ahead(), 6 * 1000);
    EXPECT_EQ(PointsOf(window.SeriesOf(TrendQuantity::kVoltage)), 1u) << "five minutes ago is out of the window";
    window.findChild<QComboBox*>()->setCurrentIndex(2);
    EXPECT_EQ(span(), 60 * 60 * 1000);
    // An hour later the axis has moved on with the snapshots.
    window.Observe(Shown(now + 1h, "12.00"));
    // Measured from the old `now`, so reaching the new snapshot means being at least an hour
    // ahead.
    EXPECT_GE(ahead(), 60 * 60 * 1000);
    EXPECT_EQ(PointsOf(window.SeriesOf(TrendQuantity::kVoltage)), 1u);
}

TEST_F(TrendWindowTest, SaveImageWritesAPngOfThePlot) {
    window.show();
    window.Observe(Shown(now, "12.00"));
    answer = Path("trend.png");
    // `click` runs the whole save before it returns, so the file and the recorded prompt can be
    // checked straight away.
    window.findChild<QPushButton*>()->click();
    EXPECT_EQ(askedCaption, QStringLiteral("Save image"));
    EXPECT_FALSE(askedAppends) << "an image replaces a file only when the user says so";
    QImage image;
    // Naming the format makes the load fail for a file that is some other kind of image, whatever
    // its extension.
    ASSERT_TRUE(image.load(answer, "PNG"));
    EXPECT_GT(image.width(), 100);
    EXPECT_GT(image.height(), 100);
    EXPECT_TRUE(reported.empty());
}

TEST_F(TrendWindowTest, AnImageThatCannotBeWrittenGivesOneBox) {
    window.show();
    // The scratch folder has no such subfolder, so the file cannot be created and the save has to
    // fail.
    answer = Path("missing/trend.png");
    window.findChild<QPushButton*>()->click();
    // Exactly one report is expected, and the assertion also guards the indexing below it.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].caption, QStringLiteral("Save image"));
    EXPECT_EQ(reported[0].path, answer.toStdString());
}

}  // namespace

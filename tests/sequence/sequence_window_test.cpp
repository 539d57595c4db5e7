// The sequence window tried as a user would: load a file, start, watch, stop,
// save the report; the file dialogs and the warning box answered by the test.
#include "sequence/sequence_window.h"

#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>

#include <gtest/gtest.h>

#include "controller_fixture.h"
#include "counting_style.h"
#include "fakes/scratch_dir.h"
#include "layout_requests.h"
#include "sequence/step_table_model.h"

namespace sequence_test {
namespace {

using Lines = std::vector<std::string>;
using Model = sequence::StepTableModel;

// The dwells add up to 3 s, which the progress figures below rely on. The steps cover a check with
// both bounds, none, and a lower bound alone with on_fail continue. The comment line gives no row.
const char* const kThreeSteps =
    "dwell_s,voltage_V,current_A,power_W,min_V,max_V,on_fail\n"
    "1,12,1.5,150,11.5,12.5,\n"
    "# no check\n"
    "0.5,5,0.5,,,,\n"
    "1.5,3.3,0.25,,3.2,,continue\n";
// The same steps, short.
const char* const kThreeShortSteps =
    "dwell_s,voltage_V,current_A,power_W,min_V,max_V,on_fail\n"
    "0.1,12,1.5,150,11.5,12.5,\n"
    "0.1,5,0.5,,,,\n"
    "0.1,3.3,0.25,,3.2,,continue\n";

// One call of the warning prompt.
struct Reported {
    QString caption;
    std::string path;
};

class SequenceWindowTest : public testing::Test, public ControllerHarness {
protected:
    // Takes the place of the file dialogs and the warning box: each call notes what was asked and
    // returns at once with the answer the test has set. An empty answer stands for a cancelled
    // dialog. The functions hold this fixture's address, so they must not outlive it.
    sequence::SequencePrompts Prompts() {
        return {[this](QWidget*, const QString& caption, const QString&) {
                    captions.push_back(caption);
                    return openAnswer;
                },
                {[this](QWidget*, const QString& caption, const QString&, const QString&, bool appends) {
                     captions.push_back(caption);
                     appended.push_back(appends);
                     return saveAnswer;
                 },
                 [this](QWidget*, const QString& caption, const std::string& path) {
                     reported.push_back({caption, path});
                 }}};
    }

    QString Write(const char* name, const std::string& text) {
        const std::string path = dir / name;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the window reads it. Binary mode keeps the line ends as given.
        std::ofstream(path, std::ios::binary) << text;
        return QString::fromStdString(path);
    }
    void LoadByButton(const char* name, const std::string& text) {
        openAnswer = Write(name, text);
        Button("load")->click();
    }
    // The tests reach the widgets by object name, so a name changed in the window must be changed
    // here too: findChild gives null for one it does not find.
    QPushButton* Button(const char* name) { return window.findChild<QPushButton*>(QLatin1String(name)); }
    QString LabelText(const char* name) { return window.findChild<QLabel*>(QLatin1String(name))->text(); }
    QProgressBar* Progress() { return window.findChild<QProgressBar*>(QStringLiteral("progress")); }
    QString Cell(int row, int column, int role = Qt::DisplayRole) {
        return window.Model().data(window.Model().index(row, column), role).toString();
    }
    bool Highlighted(int row) {
        // A row that is not highlighted gives no brush for its background.
        return window.Model().data(window.Model().index(row, Model::kVoltage), Qt::BackgroundRole).canConvert<QBrush>();
    }
    // Starts the three steps and lets their first one out.
    void StartRunning() {
        LoadByButton("steps.csv", kThreeSteps);
        Button("start")->click();
        // The first reading lets the run queue the setpoints, and the flush sends them, which
        // starts the first dwell.
        Cycle();
        Flush();
    }

    // Lets the supply answer and the clock run until the row runs.
    bool RunTo(int row) {
        return WaitFor([&] {
            Cycle();
            Flush();
            // Half the shortest dwell used here, 0.1 s, so a step cannot begin and end between two
            // looks at the running row.
            now += 50ms;
            return window.Model().RunningRow() == row;
        });
    }

    ScratchDir dir;
    QString openAnswer;
    QString saveAnswer;
    std::vector<QString> captions;
    std::vector<bool> appended;
    std::vector<Reported> reported;
    // Declared last, so it is built after the answers and lists its prompts use and destroyed
    // before them.
    sequence::SequenceWindow window{controller, Prompts()};
};

TEST_F(SequenceWindowTest, LoadsAFileAndShowsItsSteps) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("TALVEN Remote Control Tester - Sequence"));
    EXPECT_FALSE(Button("start")->isEnabled());
    EXPECT_EQ(Progress()->format(), QString());
    LoadByButton("steps.csv", kThreeSteps);
    EXPECT_EQ(captions, (std::vector<QString>{QStringLiteral("Load sequence")}));
    EXPECT_EQ(LabelText("file"), QStringLiteral("steps.csv: 3 steps"));
    ASSERT_EQ(window.Model().rowCount(), 3);
    // An unchecked step leaves its check cell empty. Of the two on_fail choices only continue is
    // written out, and the result column is empty until a run fills it.
    const std::vector<std::vector<const char*>> rows = {
        {"1", "12", "1.5", "150", "11.5 ≤ V ≤ 12.5", ""},
        {"0.5", "5", "0.5", "", "", ""},
        {"1.5", "3.3", "0.25", "", "3.2 ≤ V, on fail continue", ""},
    };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < Model::kColumnCount; ++column) {
            // The expected texts hold ≤, which is not ASCII and has to be decoded as UTF-8.
            EXPECT_EQ(Cell(row, column), QString::fromUtf8(rows[row][column])) << row << "," << column;
        }
    }
    EXPECT_EQ(window.Model().headerData(2, Qt::Vertical).toString(), QStringLiteral("3"));
    EXPECT_TRUE(Button("start")->isEnabled());
    EXPECT_FALSE(Button("stop")->isEnabled());
    EXPECT_FALSE(Button("saveReport")->isEnabled());
    EXPECT_EQ(Progress()->format(), QStringLiteral("0:00:03 left"));
    window.SetRepeat(3);
    // The time left covers every round: three times the 3 s of the list.
    EXPECT_EQ(Progress()->format(), QStringLiteral("0:00:09 left"));
}

TEST_F(SequenceWindowTest, ARefusedFileShowsWhereAndLoadsNothing) {
    // A good file goes first, so that the refusal has steps, a file name and a time left to clear.
    LoadByButton("steps.csv", kThreeSteps);
    LoadByButton("bad.csv", "dwell_s,voltage_V,current_A\n1,2,3\n1,twelve,3\n");
    EXPECT_EQ(LabelText("file"),
              QStringLiteral("bad.csv refused: line 3, column 2 (voltage_V): not a number: \"twelve\""));
    EXPECT_EQ(window.Model().rowCount(), 0);
    EXPECT_TRUE(controller.steps().empty());
    EXPECT_FALSE(Button("start")->isEnabled());
    EXPECT_EQ(Progress()->format(), QString()) << "no time left of the file before";

    EXPECT_FALSE(window.LoadFile(QString::fromStdString(dir / "missing.csv")));
    // The words after the colon are left open; the file's name and the refusal are what matters
    // here.
    EXPECT_TRUE(LabelText("file").startsWith(QStringLiteral("missing.csv refused: ")))
        << LabelText("file").toStdString();
}

TEST_F(SequenceWindowTest, ACancelledLoadKeepsWhatWasLoaded) {
    LoadByButton("steps.csv", kThreeSteps);
    // From now on the dialog answers as if cancelled.
    openAnswer.clear();
    Button("load")->click();
    EXPECT_EQ(window.Model().rowCount(), 3);
    EXPECT_EQ(LabelText("file"), QStringLiteral("steps.csv: 3 steps"));
}

TEST_F(SequenceWindowTest, StartSendsTheStepsHighlightsTheRunningOneAndShowsTheTimeLeft) {
    window.show();
    StartRunning();
    // No KO: the supply already reports its output on, and another key would switch it off.
    EXPECT_EQ(TakeWire(), (Lines{"SV 12.00", "SI 1.50", "SP 150"}));
    EXPECT_EQ(window.Model().RunningRow(), 0);
    EXPECT_TRUE(Highlighted(0));
    EXPECT_FALSE(Highlighted(1));
    EXPECT_TRUE(window.Model().data(window.Model().index(0, 0), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(Cell(0, Model::kResult), QStringLiteral("running"));
    EXPECT_EQ(LabelText("status"), QStringLiteral("step 1/3"));
    EXPECT_FALSE(Button("start")->isEnabled());
    EXPECT_FALSE(Button("load")->isEnabled());
    EXPECT_FALSE(window.findChild<QSpinBox*>(QStringLiteral("repeat"))->isEnabled());
    EXPECT_TRUE(Button("stop")->isEnabled());

    now += 750ms;
    // The bar counts in thousandths of the whole run: 750 ms of 3 s is 250. It follows a timer in
    // real time, so the test waits for the value instead of reading it at once.
    ASSERT_TRUE(WaitFor([&] { return Progress()->value() == 250; })) << Progress()->value();
    EXPECT_EQ(Progress()->format(), QStringLiteral("0:00:03 left")) << "2.25 s, rounded up";

    // The first cycle after the setpoints is passed over, so it takes the second one to give the
    // check its reading.
    Cycle();
    Cycle();
    // Completes the first step's dwell: 750 ms and 250 ms make 1 s.
    now += 250ms;
    ASSERT_TRUE(WaitFor([&] { return window.Model().RunningRow() == 1; }));
    EXPECT_EQ(Cell(0, Model::kResult), QStringLiteral("pass 12.00 V 0.500 A"));
    EXPECT_FALSE(Highlighted(0));
    EXPECT_TRUE(Highlighted(1));
    EXPECT_EQ(LabelText("status"), QStringLiteral("step 2/3"));
    Flush();
    EXPECT_EQ(TakeWire(), (Lines{"SV 05.00", "SI 0.50"}));
}

TEST_F(SequenceWindowTest, TheProgressIsRedrawnOnceASecondAndOnlyWhileShown) {
    StartRunning();
    ASSERT_EQ(Progress()->value(), 0);
    now += 750ms;
    // Two clocks are at work: now tells how far the run is, while real time decides when the bar
    // is redrawn. Waiting more than a second gives any redraw its chance.
    QTest::qWait(1200);
    EXPECT_EQ(Progress()->value(), 0) << "hidden: not redrawn";
    window.show();
    EXPECT_EQ(Progress()->value(), 250) << "shown: up to date at once";
    now += 250ms;
    // The run is now at 1 s of 3, which would be 333, but only 300 ms of real time have gone by
    // since the last redraw.
    QTest::qWait(300);
    EXPECT_EQ(Progress()->value(), 250) << "not again within the second";
    ASSERT_TRUE(WaitFor([&] { return Progress()->value() == 333; })) << Progress()->value();
    window.hide();
    now += 250ms;
    // A redraw would move the bar to about 416, for 1.25 s of 3.
    QTest::qWait(1200);
    EXPECT_EQ(Progress()->value(), 333) << "hidden again";
}

// A step's new status, on one line as before, must not lay the whole window
// out again.
TEST_F(SequenceWindowTest, TheNextStepsStatusLeavesTheWindowsLayoutAlone) {
    window.show();
    StartRunning();
    // Layout requests left from showing the window and starting the run are delivered first, so
    // the counter sees just those of the step change.
    QApplication::sendPostedEvents();
    QApplication::sendPostedEvents();
    LayoutRequests requests(window);
    ASSERT_TRUE(RunTo(1));
    // Delivers what the step change may have posted before the count is read.
    QApplication::sendPostedEvents();
    EXPECT_EQ(LabelText("status"), QStringLiteral("step 2/3"));
    EXPECT_EQ(requests.count, 0);
}

TEST_F(SequenceWindowTest, StopSwitchesTheOutputOffAndSaysSoUntilItIsOff) {
    StartRunning();
    TakeWire();
    Button("stop")->click();
    // The status changes with the click, before the KO has gone out, and start stays disabled for
    // as long as the output may be on.
    EXPECT_EQ(LabelText("status"), QStringLiteral("stopped, waiting to switch the output off"));
    EXPECT_FALSE(Button("stop")->isEnabled());
    EXPECT_FALSE(Button("start")->isEnabled());
    EXPECT_EQ(window.Model().RunningRow(), std::nullopt);
    EXPECT_EQ(Progress()->format(), QStringLiteral("stopped"));
    Flush();
    EXPECT_EQ(TakeWire(), (Lines{"KO"}));
    supply.output = false;
    // The first reading after the KO may show the state before it; the second one confirms that
    // the output is off and ends the run.
    Cycle();
    Cycle();
    EXPECT_EQ(LabelText("status"), QStringLiteral("stopped"));
    EXPECT_TRUE(Button("start")->isEnabled());
    EXPECT_TRUE(Button("saveReport")->isEnabled());
    EXPECT_EQ(Cell(0, Model::kResult), QString()) << "the step was cut short: no result";
}

// A view learns only what the model tells it: a stop must tell the row that
// was running, or the table keeps showing it running.
TEST_F(SequenceWindowTest, AStopTellsTheViewTheRunningRowMoved) {
    StartRunning();
    ASSERT_EQ(window.Model().RunningRow(), 0);
    // Made after the start, so that it records the changes of the stop alone.
    QSignalSpy told(&window.Model(), &QAbstractItemModel::dataChanged);
    Button("stop")->click();
    bool rowZero = false;
    for (const QList<QVariant>& change : told) {
        const QModelIndex first = change[0].value<QModelIndex>();
        const QModelIndex last = change[1].value<QModelIndex>();
        // A change is told as a rectangle of cells; it counts when it covers row 0 and the result
        // column, however large it is.
        rowZero = rowZero || (first.row() <= 0 && last.row() >= 0 && first.column() <= Model::kResult &&
                              last.column() >= Model::kResult);
    }
    EXPECT_TRUE(rowZero) << told.size() << " changes told";
    EXPECT_NE(Cell(0, Model::kResult), QStringLiteral("running"));
}

// Sized once for the steps, the columns hold whichever row runs without
// measuring a cell again, and fit the running row's bold text.
TEST_F(SequenceWindowTest, TheColumnsHoldTheirWidthsAndFitTheRunningRowsBoldText) {
    auto* table = window.findChild<QTableView*>(QStringLiteral("steps"));
    CountingStyle style;
    // Set before the file is loaded, so that the measuring done for the load is counted.
    table->setStyle(&style);
    window.show();
    LoadByButton("steps.csv", kThreeShortSteps);
    const auto widths = [&] {
        std::vector<int> sizes;
        // Stops short of the result column, whose text changes during the run.
        for (int column = 0; column < Model::kResult; ++column) {
            sizes.push_back(table->horizontalHeader()->sectionSize(column));
        }
        return sizes;
    };
    const std::vector<int> loaded = widths();
    // Shows that the counter works; without this, the zero at the end would prove nothing.
    ASSERT_GT(style.measured[QStyle::CT_ItemViewItem], 0) << "measured for the file";
    style.measured.clear();
    QFont bold = table->font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    Button("start")->click();
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(RunTo(row)) << row;
        EXPECT_EQ(widths(), loaded) << "row " << row << " running";
        for (int column = 0; column < Model::kResult; ++column) {
            // Strictly greater: a cell needs some room beside its text, or the bold text would be
            // cut off. The width is the one taken at loading, before any row was bold.
            EXPECT_GT(loaded[column], boldMetrics.horizontalAdvance(Cell(row, column))) << row << "," << column;
        }
    }
    EXPECT_EQ(style.measured[QStyle::CT_ItemViewItem], 0) << "no cell measured again while the steps ran";
    // setStyle does not take ownership and the table outlives this local style, so the table must
    // let go of it first.
    table->setStyle(nullptr);
}

// A view draws again what it is told changed: from the last row to the first,
// the rows between stay as they were.
TEST_F(SequenceWindowTest, TheRunGoingFromTheLastRowToTheFirstTellsThoseTwoRowsAlone) {
    LoadByButton("steps.csv", kThreeShortSteps);
    // Two rounds, so that the last row is followed by the first.
    window.SetRepeat(2);
    Button("start")->click();
    ASSERT_TRUE(RunTo(2));
    QSignalSpy told(&window.Model(), &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(RunTo(0));
    std::set<int> rows;
    for (const QList<QVariant>& change : told) {
        // Every row in a told range is added, so one change reaching from 0 to 2 would bring in
        // row 1 and fail the test.
        for (int row = change[0].value<QModelIndex>().row(); row <= change[1].value<QModelIndex>().row(); ++row) {
            rows.insert(row);
        }
    }
    EXPECT_EQ(rows, (std::set<int>{0, 2}));
}

// Each row is told once for each change of its look: when it starts running
// and when it stops with its result, never while it runs on or waits, nor
// for a result that comes while it runs again in the next round.
struct Telling {
    const char* name;
    const char* steps;
    int repeat;
    std::map<int, int> times;  // by row
};

// WithParamInterface adds just the parameter; TestWithParam would bring in a second testing::Test
// beside the one of the base fixture.
class SequenceWindowTelling : public SequenceWindowTest, public testing::WithParamInterface<Telling> {};

TEST_P(SequenceWindowTelling, EachRowIsToldWhenItStartsAndWhenItStops) {
    LoadByButton("steps.csv", GetParam().steps);
    window.SetRepeat(GetParam().repeat);
    QSignalSpy told(&window.Model(), &QAbstractItemModel::dataChanged);
    Button("start")->click();
    ASSERT_TRUE(WaitFor([&] {
        Cycle();
        Flush();
        now += 50ms;
        // Checked for null first, as there may be no run to ask.
        return controller.run() && controller.run()->Finished();
    }));
    ASSERT_FALSE(told.empty());
    // The start first tells the whole table that the old results are gone. That change is taken
    // out here, so the count below holds the single rows alone.
    const QList<QVariant> cleared = told.takeFirst();
    EXPECT_EQ(cleared[0].value<QModelIndex>(), window.Model().index(0, 0)) << "the last run's results cleared";
    EXPECT_EQ(cleared[1].value<QModelIndex>().row(), window.Model().rowCount() - 1);
    std::map<int, int> times;
    for (const QList<QVariant>& change : told) {
        const QModelIndex first = change[0].value<QModelIndex>();
        const QModelIndex last = change[1].value<QModelIndex>();
        EXPECT_EQ(first.row(), last.row()) << "one row at a time";
        EXPECT_EQ(first.column(), 0);
        EXPECT_EQ(last.column(), Model::kResult);
        ++times[first.row()];
    }
    EXPECT_EQ(times, GetParam().times);
    for (const auto& [row, count] : GetParam().times) {
        EXPECT_FALSE(Cell(row, Model::kResult).isEmpty()) << "row " << row << "'s result shown";
        EXPECT_NE(Cell(row, Model::kResult), QStringLiteral("running")) << row;
    }
}

// Two for each row: one when it starts, one when it stops with its result. A single step repeated
// three times never hands over to another row, so it counts as running throughout and is told
// twice, not six times. The function at the end names each case after its row in this table.
INSTANTIATE_TEST_SUITE_P(
    Runs, SequenceWindowTelling,
    testing::Values(Telling{"ThreeSteps", kThreeShortSteps, 1, {{0, 2}, {1, 2}, {2, 2}}},
                    Telling{"OneStepThreeRounds",
                            "dwell_s,voltage_V,current_A,power_W,min_V,max_V,on_fail\n0.1,12,1.5,150,11.5,12.5,\n",
                            3,
                            {{0, 2}}}),
    [](const testing::TestParamInfo<Telling>& info) { return std::string(info.param.name); });

TEST_F(SequenceWindowTest, SavesTheReportToTheFileChosen) {
    StartRunning();
    // Nothing is flushed or read after this, so the run is still waiting for the switch-off when
    // the report is saved, and the report must say so.
    Button("stop")->click();
    saveAnswer = QString::fromStdString(dir / "report.csv");
    Button("saveReport")->click();
    EXPECT_EQ(captions.back(), QStringLiteral("Save report"));
    EXPECT_EQ(appended, (std::vector<bool>{false}));
    // Binary, so that the comparison with the controller's report is byte for byte.
    std::ifstream in(saveAnswer.toStdString(), std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function.
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(saved, controller.Report());
    EXPECT_NE(saved.find("\"stopped, waiting to switch the output off\""), std::string::npos) << saved;
    EXPECT_TRUE(reported.empty());
}

TEST_F(SequenceWindowTest, AReportThatCannotBeWrittenIsToldAndNothingElseHappens) {
    StartRunning();
    // The directory does not exist, so the file cannot be opened for writing.
    const std::string path = dir / "missing/report.csv";
    saveAnswer = QString::fromStdString(path);
    Button("saveReport")->click();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].caption, QStringLiteral("Save report"));
    EXPECT_EQ(reported[0].path, path);
    // A report can be asked for in the middle of a run, and failing to write it must not stop the
    // run.
    EXPECT_TRUE(controller.Active()) << "the run goes on";

    saveAnswer.clear();
    Button("saveReport")->click();
    // The count stays at the one warning from the failed save above.
    EXPECT_EQ(reported.size(), 1u) << "a cancelled save writes and tells nothing";
}

}  // namespace
}  // namespace sequence_test

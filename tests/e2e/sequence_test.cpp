// Test sequences end to end against the simulated supply on its 25 ohm load:
// the built program with --sequence, with and without --headless, and the
// whole program in this process for the menu entry, the window and a person
// typing a setpoint during a run.
#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/panel_tools.h"
#include "e2e/panel_run.h"
#include "e2e/sim_process.h"
#include "fakes/scoped_env.h"
#include "menu/beside_panel.h"
#include "menu/tool_placement.h"
#include "panel/zeltrik.h"
#include "resources/panel_1001.h"
#include "sequence/sequence_controller.h"
#include "sequence/sequence_file.h"
#include "sequence/sequence_window.h"

using namespace owl;

namespace {

// 25 ohm: 5 V 0.2 A, 10 V 0.4 A, 12 V 0.48 A.
constexpr const char* kPassing =
    "# three steps into the simulator's load\n"
    "dwell_s,voltage_V,current_A,min_V,max_V,min_A,max_A\n"
    "0.5,5,1,4.9,5.1,0.19,0.21\n"
    "0.5,10,1,9.9,10.1,0.39,0.41\n"
    "0.5,12,1,11.9,12.1,0.47,0.49\n";
// The second step's current cannot be below 0.5 A at 10 V.
constexpr const char* kFailing =
    "dwell_s,voltage_V,current_A,min_A\n"
    "0.5,5,1,\n"
    "0.5,10,1,0.5\n"
    "0.5,12,1,\n";
constexpr const char* kRefused =
    "dwell_s,voltage_V,current_A\n"
    "0.5,5,1\n"
    "0.5,lots,1\n";
// Long enough to be ended in its middle.
constexpr const char* kLong =
    "dwell_s,voltage_V,current_A\n"
    "60,5,1\n";

// The QFile closes as it goes out of scope, so the text is written out before a program started
// with the returned path reads it. A failed open is reported, but the path is still returned.
QString WriteFile(const QTemporaryDir& dir, const char* name, const char* text) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

std::vector<std::string> Lines(const QByteArray& text) {
    std::vector<std::string> lines;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty()) lines.push_back(line.toStdString());
    return lines;
}

struct Finished {
    int status;
    std::vector<std::string> out;
    QByteArray err;
};

// Collects only what has not been read yet: a caller that drained a stream earlier must add its
// own part. A timeout is reported without ending the test, so the caller's checks still run on
// what there is.
Finished RunToEnd(QProcess& program, int timeoutMs = 30000) {
    EXPECT_TRUE(program.waitForFinished(timeoutMs));
    return {program.exitCode(), Lines(program.readAllStandardOutput()), program.readAllStandardError()};
}

struct HeadlessCase {
    const char* name;
    const char* file;
    int status;
    std::vector<std::string> out;
    std::vector<std::string> commands;  // on the wire besides the queries
    const char* errHas;                 // nullptr: nothing about the run
};

class HeadlessSequence : public testing::TestWithParam<HeadlessCase> {};

// The exit status tells the outcome: 0 when the checks pass, 3 when one fails, 2 when the file is
// refused. Each case also pins the commands on the wire, in order, so a setpoint too many or a
// missing KO shows.
TEST_P(HeadlessSequence, EndsWithTheRunAndItsStatus) {
    const HeadlessCase& c = GetParam();
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    QProcess program;
    StartPanelBinary(program, dir.path(), sim.Device(),
                     {"--headless", "--sequence", WriteFile(dir, "steps.csv", c.file)});
    const Finished end = RunToEnd(program);
    EXPECT_EQ(end.status, c.status) << end.err.toStdString();
    EXPECT_EQ(end.out, c.out);
    // The simulator logs a line a little after it reads it.
    WaitUntil([&] { return sim.Commands().size() >= c.commands.size(); }, 3000);
    EXPECT_EQ(sim.Commands(), c.commands);
    // With no text expected, stderr must not mention the sequence at all, though other messages
    // are let through.
    if (c.errHas)
        EXPECT_TRUE(end.err.contains(c.errHas)) << end.err.toStdString();
    else
        EXPECT_FALSE(end.err.contains("sequence")) << end.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Program, HeadlessSequence,
    testing::Values(
        // The simulator's output starts on: the run only switches it off at the end.
        HeadlessCase{
            "AllPass",
            kPassing,
            0,
            {"step 1/3 05.00 V 0.200 A pass", "step 2/3 10.00 V 0.400 A pass", "step 3/3 12.00 V 0.480 A pass"},
            {"SV 05.00", "SI 1.00", "SV 10.00", "SI 1.00", "SV 12.00", "SI 1.00", "KO"},
            nullptr},
        HeadlessCase{"ACheckFails",
                     kFailing,
                     3,
                     {"step 1/3 not checked", "step 2/3 10.00 V 0.400 A fail: current 0.400 A below min_A 0.5"},
                     {"SV 05.00", "SI 1.00", "SV 10.00", "SI 1.00", "KO"},
                     "zeltrik: sequence: a check failed\n"},
        HeadlessCase{"FileRefused", kRefused, 2, {}, {}, "steps.csv: line 3, column 2 (voltage_V): "}),
    [](const auto& info) { return std::string(info.param.name); });

// The single step lasts 60 s, so the signal lands in its middle. KO must still reach the wire, and
// the status is the same as for a failed check.
TEST(HeadlessSequenceEnded, BySigtermSwitchesTheOutputOffBeforeThePortClosesAndEndsWith3) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    QProcess program;
    StartPanelBinary(program, dir.path(), sim.Device(), {"--headless", "--sequence", WriteFile(dir, "s.csv", kLong)});
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::string> sent = sim.Commands();
            return std::find(sent.begin(), sent.end(), "SI 1.00") != sent.end();
        },
        10000));
    // A poll cycle more, so that a reading tells the output is on.
    QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("1.5")});
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const Finished end = RunToEnd(program, 10000);
    EXPECT_EQ(end.status, 3) << end.err.toStdString();
    EXPECT_TRUE(end.err.contains("zeltrik: sequence: the panel ended\n")) << end.err.toStdString();
    WaitUntil([&] { return sim.Commands().size() >= 3; }, 3000);
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"SV 05.00", "SI 1.00", "KO"}));
}

// The supply stops answering just before the second step, whose check could
// only pass on a reading it never gave.
TEST(HeadlessSequenceSupplyDies, JustBeforeAStepNeverEndsWith0) {
    // The first step has no limits, so no reading can fail it. The second asks for 9.9 to 10.1 V,
    // which neither the simulator's starting 12 V nor the 5 V of the first step meets.
    constexpr const char* kTwoSteps =
        "dwell_s,voltage_V,current_A,min_V,max_V\n"
        "2,5,1,,\n"
        "0.5,10,1,9.9,10.1\n";
    QTemporaryDir dir;
    // Held in an optional so that the supply can be ended in mid-test while the program goes on.
    std::optional<SimProcess> sim(std::in_place, dir.path());
    QProcess program;
    StartPanelBinary(program, dir.path(), sim->Device(),
                     {"--headless", "--sequence", WriteFile(dir, "s.csv", kTwoSteps)});
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<std::string> sent = sim->Commands();
            return std::find(sent.begin(), sent.end(), "SI 1.00") != sent.end();
        },
        10000));
    // About 1.7 s of the 2 s dwell pass here, leaving some 0.3 s before the second step is due.
    QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("1.7")});
    sim.reset();
    QByteArray err;
    WaitUntil(
        [&] {
            // Each read empties the buffer, so the text is gathered in err, and the rest is added
            // after the program ends. The wait also ends if the program exits by itself.
            err += program.readAllStandardError();
            return err.contains("zeltrik: sequence:") || program.state() != QProcess::Running;
        },
        15000);
    // Stopped with the output still to switch off on a supply that has gone.
    if (program.state() == QProcess::Running) ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    const Finished end = RunToEnd(program, 10000);
    err += end.err;
    EXPECT_EQ(end.status, 3) << err.toStdString();
    EXPECT_TRUE(err.contains("zeltrik: sequence:")) << err.toStdString();
    // The status alone would not show a false reading: a line with 10.00 V for step 2 would report
    // a value the supply never gave.
    for (const std::string& line : end.out) EXPECT_EQ(line.find("step 2/2 10.00 V"), std::string::npos) << line;
}

// Three steps in two rounds give six lines. Without --headless the program outlives the run, so
// the end is watched from outside: KO arrives, then the queries go on.
TEST(WindowedSequence, PrintsEachStepAndThePanelGoesOnAfterTheRun) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    QProcess program;
    StartPanelBinary(program, dir.path(), sim.Device(),
                     {"--sequence", WriteFile(dir, "steps.csv", kPassing), "--repeat", "2"});
    QByteArray out;
    ASSERT_TRUE(WaitUntil(
        [&] {
            out += program.readAllStandardOutput();
            return Lines(out).size() >= 6 || program.state() != QProcess::Running;
        },
        30000));
    ASSERT_EQ(Lines(out).size(), 6u) << out.toStdString();
    EXPECT_EQ(Lines(out).front(), "step 1/3 round 1/2 05.00 V 0.200 A pass");
    EXPECT_EQ(Lines(out).back(), "step 3/3 round 2/2 12.00 V 0.480 A pass");
    EXPECT_TRUE(WaitUntil([&] { return !sim.Commands().empty() && sim.Commands().back() == "KO"; }, 5000));
    const std::size_t queries = sim.Queries().size();
    EXPECT_TRUE(WaitUntil([&] { return sim.Queries().size() > queries + 3; }, 5000)) << "the poll goes on";
    EXPECT_EQ(program.state(), QProcess::Running);
    program.terminate();
    const Finished end = RunToEnd(program, 5000);
    // Windowed, a terminated program ends with 1, not with the 3 of a headless run cut short.
    EXPECT_EQ(end.status, 1);
}

// The whole program in this process, on the simulator.
class SequenceInPanel : public PanelRun {
protected:
    void Make(std::optional<SequenceOption> sequence = std::nullopt) {
        CommandLine options;
        options.sequence = std::move(sequence);
        app = MakePanelWithTools(std::move(options), port, services);
    }

    bool Online() const { return IsWindowEnabled(Control(kIdLampOnline)); }

    // Looked up afresh on each call: null until the window has been made, so steps test it before
    // use.
    static sequence::SequenceWindow* Window() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<sequence::SequenceWindow*>(w)) return window;
        return nullptr;
    }
    QAction* Entry() const {
        for (QAction* action : app->MyDialog->GetHandle()->actions())
            if (action->text() == QStringLiteral("Sequence…")) return action;
        return nullptr;
    }

    // Declared before device_, since members are built in order and device_ reads the simulator's
    // path; dir belongs to the base class and exists before both.
    SimProcess sim{dir.path()};

private:
    ScopedEnv device_{"ZELTRIK_COM2", sim.Device().toLocal8Bit()};
};

TEST_F(SequenceInPanel, TheEntryWithCtrlLOpensTheSequenceWindow) {
    Make();
    QAction* entry = nullptr;
    bool shownBefore = true;
    QString title;
    QPoint at;
    QPoint beside;
    // The locals are filled by the steps while the loop runs and are checked after it has ended.
    RunWith({{[&] { return Online(); },
              [&] {
                  entry = Entry();
                  // Ends the run here, as the second step waits for a window that only the entry
                  // would open; the ASSERT below then reports the cause.
                  if (!entry) return Click(kIdKeyExit);
                  EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
                  shownBefore = Window() != nullptr;
                  entry->trigger();
              }},
             {[&] { return Window() && Window()->isVisible(); },
              [&] {
                  title = Window()->windowTitle();
                  const QWidget* panel = app->MyDialog->GetHandle()->window();
                  at = Window()->pos();
                  // PlaceBesidePanel is given outer sizes, so the minimum size, which leaves out
                  // the frame, is enlarged by the frame's width and height.
                  const QSize frame = Window()->frameGeometry().size() - Window()->size();
                  beside = PlaceBesidePanel(panel->frameGeometry(), PanelKeys(*panel), Window()->frameGeometry().size(),
                                            Window()->minimumSize() + frame, panel->screen()->availableGeometry())
                               .tool.topLeft();
                  Click(kIdKeyExit);
              }}});
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(shownBefore) << "made on first use";
    EXPECT_EQ(at, beside) << "placed by the panel, as the trend is";
    EXPECT_EQ(title, QStringLiteral("TALVEN Remote Control Tester - Sequence"));
}

TEST_F(SequenceInPanel, ASetpointTypedDuringTheRunIsNotedInTheReport) {
    sequence::SequenceFile file = sequence::ParseSequence("dwell_s,voltage_V,current_A\n2,5,1\n");
    ASSERT_FALSE(file.error);
    // The steps go in already parsed, and no s.csv is written for this test.
    Make(SequenceOption{"s.csv", file.steps, 1});
    // Null until the window exists, so the first step tests it before asking for the phase; the
    // second step can then rely on it.
    const auto run = [] { return Window() ? Window()->Controller().run() : nullptr; };
    std::string report;
    RunWith({{[&] { return run() && run()->phase() == sequence::SequenceRun::Phase::Running; },
              [&] {
                  // Typed through the panel's own field and key; 7 goes out as SV 07.00, with two
                  // digits on each side of the point.
                  SetWindowText(Control(kIdEntryOutputVoltage), "7");
                  Click(kIdKeyInV);
              }},
             {[&] { return run()->Finished(); },
              [&] {
                  // Read before Exit is clicked, while the window and its controller still exist.
                  report = Window()->Controller().Report();
                  Click(kIdKeyExit);
              }}});
    EXPECT_NE(report.find("SV 07.00"), std::string::npos) << report;
    const std::vector<std::string> sent = sim.Commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "SV 07.00"), sent.end());
}

TEST_F(SequenceInPanel, ExitDuringARunSendsTheOutputKeyBeforeThePortCloses) {
    sequence::SequenceFile file = sequence::ParseSequence(kLong);
    ASSERT_FALSE(file.error);
    Make(SequenceOption{"s.csv", file.steps, 1});
    const auto run = [] { return Window() ? Window()->Controller().run() : nullptr; };
    // The poll sends ten queries a cycle, so 20 more than this count mean two cycles.
    std::size_t readingsAtStart = 0;
    const int status =
        RunWith({{[&] { return run() && run()->phase() == sequence::SequenceRun::Phase::Running; },
                  [&] { readingsAtStart = sim.Queries().size(); }},
                 // Two cycles: a reading from after the setpoints says the output is on.
                 {[&] { return sim.Queries().size() >= readingsAtStart + 20; }, [&] { Click(kIdKeyExit); }}});
    EXPECT_EQ(status, 1) << "windowed, the status is the panel's";
    // The simulator logs what it has read, a little after the program wrote it.
    WaitUntil([&] { return sim.Commands().size() >= 3; }, 3000);
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"SV 05.00", "SI 1.00", "KO"}));
}

}  // namespace

// A panel with a bench maximum on the simulator: a setpoint above it from a
// network client, a sequence file or a typed field never reaches the supply.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QWidget>

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/panel_tools.h"
#include "e2e/panel_run.h"
#include "e2e/sim_process.h"
#include "fakes/scoped_env.h"
#include "modules/module_loader.h"
#include "panel/zeltrik.h"
#include "resources/panel_1001.h"
#include "sequence/sequence_window.h"

using namespace owl;

namespace {

class BenchMaximumInPanel : public PanelRun {
protected:
    // The members are initialised before this body runs, so the simulator is started, its device
    // is in the environment and std::cerr is redirected by the time the panel is made.
    BenchMaximumInPanel() {
        SetModuleFolders({QStringLiteral(ZELTRIK_BUILT_MODULES)});
        CommandLine options;
        // Port 0 lets the system pick a free port, so the test cannot collide with a port in use.
        // The number chosen is read back by ScpiPort.
        options.scpi = scpi::ListenAddress{"127.0.0.1", 0, false};
        options.maxima.voltage = 12.0;
        app = MakePanelWithTools(std::move(options), port, services);
    }
    // Puts the old buffer back while said_ still exists, as members are destroyed after this body.
    // Otherwise std::cerr would be left writing to a destroyed stream.
    ~BenchMaximumInPanel() override { std::cerr.rdbuf(cerr_); }

    bool Online() const { return IsWindowEnabled(Control(kIdLampOnline)); }
    // Empty until the gateway has printed its line, so the first step can also use it as the
    // condition to wait for.
    std::optional<quint16> ScpiPort() const {
        const QRegularExpressionMatch match =
            QRegularExpression("zeltrik: SCPI on 127\\.0\\.0\\.1:(\\d+)\\n").match(QString::fromStdString(said_.str()));
        if (!match.hasMatch()) return std::nullopt;
        return static_cast<quint16>(match.captured(1).toUInt());
    }
    static sequence::SequenceWindow* Window() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<sequence::SequenceWindow*>(w)) return window;
        return nullptr;
    }
    QAction* SequenceEntry() const {
        for (QAction* action : app->MyDialog->GetHandle()->actions())
            if (action->text() == QStringLiteral("Sequence…")) return action;
        return nullptr;
    }

    SimProcess sim{dir.path()};
    std::ostringstream said_;

private:
    // Swaps the buffer and remembers the former one. It has to stay declared below said_, whose
    // buffer it uses, because members are initialised in order of declaration.
    std::streambuf* const cerr_ = std::cerr.rdbuf(said_.rdbuf());
    ScopedEnv device_{"ZELTRIK_COM2", sim.Device().toLocal8Bit()};
};

TEST_F(BenchMaximumInPanel, RefusesAVoltageAboveItFromScpiASequenceAndATypedField) {
    const QString steps = dir.filePath("steps.csv");
    {
        // The block closes the file, and so flushes it, before the panel loads it.
        QFile file(steps);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("dwell_s,voltage_V,current_A\n1,5,0.5\n1,15,0.5\n");
    }
    QTcpSocket client;
    QByteArray replies;
    // Starts as true so that the test fails if the step that loads the file is never reached.
    bool loaded = true;
    RunWith({{[&] { return Online() && ScpiPort(); },
              [&] {
                  client.connectToHost(QStringLiteral("127.0.0.1"), *ScpiPort());
                  client.write("VOLT 15\nSYST:ERR?\nVOLT 12\n*OPC?\n");
              }},
             {[&] {
                  replies += client.readAll();
                  // The two VOLT commands answer nothing, so two line ends mean that both queries
                  // have been answered and the commands before them handled.
                  return replies.count('\n') >= 2;
              },
              [&] {
                  SetWindowText(Control(kIdEntryOutputVoltage), "15");
                  Click(kIdKeyInV);
                  SequenceEntry()->trigger();
              }},
             {[&] { return Window() != nullptr; },
              [&] {
                  loaded = Window()->LoadFile(steps);
                  Click(kIdKeyExit);
              }}});
    EXPECT_EQ(replies.toStdString(), "-222,\"Data out of range; above the bench maximum of 12 V\"\n1\n");
    EXPECT_EQ(services.boxes, (std::vector<RecordedBox>{{kInvalidValueText, kInvalidValueCaption}}));
    EXPECT_FALSE(loaded);
    WaitUntil([&] { return !sim.Commands().empty(); }, 3000);
    // The bound includes its own value: VOLT 12 passes and is the one command to arrive. The 15 V
    // from the client, the typed field and the file are absent, and so is the file's permitted 5 V
    // row, because the file is refused as a whole.
    EXPECT_EQ(sim.Commands(), std::vector<std::string>{"SV 12.00"});
}

}  // namespace

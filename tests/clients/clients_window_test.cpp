/*
 * Runs a real gateway on loopback, connects TCP sockets to it and checks that the window lists
 * them, keeps its selection on the right client and disconnects that one. The sockets, the
 * gateway, the window and the simulated supply share one thread, so nothing moves unless the test
 * lets it. WaitFor does this by turns, processing Qt's events and serving the supply until a
 * condition holds. Checks on the window after a client connects, asks or leaves therefore go
 * through it first. The last test opens the window from the panel's menu instead.
 */
#include "clients/clients_window.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clients/clients_tool.h"
#include "menu/panel_menu.h"
#include "scpi/gateway.h"
#include "scpi/instrument.h"
#include "scpi/supply_fixture.h"

namespace {

// The limit for one wait, not for a whole test; it is spent only when something fails to happen.
constexpr int kDeadlineMs = 5000;

class ClientsWindowTest : public ::testing::Test, public scpi_test::SupplyFixture {
protected:
    void SetUp() override {
        // Port 0 takes any free port, which Connect then asks the gateway for. Listen returns an
        // error text or nothing, so nullopt is success.
        ASSERT_EQ(gateway.Listen("127.0.0.1", 0), std::nullopt);
        EndCycle(scpi_test::kOnRemote);
    }

    // The condition is tested before the clock, so one that already holds returns true without
    // processing any events. Otherwise each pass handles events for about 10 ms at most and then
    // lets the supply answer. False means that the deadline passed.
    bool WaitFor(const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > kDeadlineMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            Serve(scpi_test::kOnRemote);
        }
        return true;
    }

    // Blocking is possible here because the system completes the connection for a listening socket
    // by itself. The gateway learns of it only when events are processed, so the new row is not
    // there yet on return.
    std::unique_ptr<QTcpSocket> Connect() {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, gateway.Port());
        EXPECT_TRUE(socket->waitForConnected(kDeadlineMs));
        return socket;
    }
    // The line must bring its own newline. A missing answer comes back as text, so the caller's
    // comparison fails and shows it.
    std::string Ask(QTcpSocket& socket, const std::string& line) {
        socket.write(line.data(), static_cast<qint64>(line.size()));
        if (!WaitFor([&] { return socket.canReadLine(); })) return "(no reply)";
        return socket.readLine().toStdString();
    }

    // The window's rows as its cells read, Since left out: it is the clock's.
    std::vector<std::vector<std::string>> Rows(const ClientsWindow& window) {
        // Reads the cells the user sees, found by the table's object name. Column 2 is the one
        // left out.
        const auto* table = window.findChild<QTableWidget*>(QStringLiteral("clients"));
        std::vector<std::vector<std::string>> rows;
        for (int row = 0; row < table->rowCount(); ++row) {
            std::vector<std::string> cells;
            for (int column : {0, 1, 3, 4}) cells.push_back(table->item(row, column)->text().toStdString());
            rows.push_back(cells);
        }
        return rows;
    }
    // The port at the client's end, which is what the gateway sees as the address of its peer.
    static std::string Address(const QTcpSocket& socket) { return "127.0.0.1:" + std::to_string(socket.localPort()); }

    // Must stand before the gateway, which is built on it and has to be destroyed first.
    scpi::Instrument instrument{supply, "1.2.3"};
    scpi::Gateway gateway{instrument, [](const std::string&) {}};
};

TEST_F(ClientsWindowTest, ListsTheClientsAsTheyChangeAndDisconnectsTheSelectedOne) {
    ClientsWindow window(instrument.Clients());
    EXPECT_TRUE(Rows(window).empty());
    auto first = Connect();
    auto second = Connect();
    EXPECT_EQ(Ask(*first, "*IDN?;SYST:LOCK:REQ?\n"), "TALVEN,Remote Control Tester,0,1.2.3;1\n");
    EXPECT_EQ(Ask(*second, "VOLT?\n"), "9.91E+37\n");
    using Row = std::vector<std::string>;
    // The third cell counts commands, not lines: the first client's one line held two, separated
    // by a semicolon. Its lock request was answered with 1, hence "held".
    const std::vector<Row> both = {{"SOCKET", Address(*first), "2", "held"}, {"SOCKET", Address(*second), "1", ""}};
    EXPECT_TRUE(WaitFor([&] { return Rows(window) == both; }));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("count"))->text(),
              QStringLiteral("2 clients are connected (at most 8)"));

    auto* disconnect = window.findChild<QPushButton*>(QStringLiteral("disconnect"));
    EXPECT_FALSE(disconnect->isEnabled());
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("clients"));
    table->selectRow(0);
    // The selection stays on its client while the list changes.
    EXPECT_EQ(Ask(*second, "VOLT?\n"), "9.91E+37\n");
    // Waiting for the second client's count to reach 2 makes sure that the list was refreshed
    // after the row was selected.
    ASSERT_TRUE(WaitFor([&] { return Rows(window)[1][2] == "2"; }));
    // Five items are one full row, so exactly one client is selected. Item 1 is its address.
    ASSERT_EQ(table->selectedItems().size(), 5);
    EXPECT_EQ(table->selectedItems().value(1)->text().toStdString(), Address(*first));
    ASSERT_TRUE(disconnect->isEnabled());
    disconnect->click();

    EXPECT_TRUE(WaitFor([&] { return first->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(WaitFor([&] { return Rows(window) == std::vector<Row>{{"SOCKET", Address(*second), "2", ""}}; }));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("count"))->text(),
              QStringLiteral("1 client is connected (at most 8)"));
    // The selected client is gone, and the selection must not pass to the row that moved up, or
    // the next click would disconnect the wrong one.
    EXPECT_FALSE(disconnect->isEnabled());
    // The lock went with its holder.
    EXPECT_EQ(Ask(*second, "SYST:LOCK:OWN?\n"), "NONE\n");
}

TEST_F(ClientsWindowTest, TheSelectionFollowsItsClientWhenAnotherLeaves) {
    ClientsWindow window(instrument.Clients());
    auto first = Connect();
    auto second = Connect();
    auto third = Connect();
    ASSERT_TRUE(WaitFor([&] { return Rows(window).size() == 3; }));
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("clients"));
    // Row 1 is the second client. When the first leaves it moves up to row 0 and the third takes
    // row 1, so a selection kept by row number would now hit the third.
    table->selectRow(1);
    first->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return Rows(window).size() == 2; }));
    ASSERT_EQ(table->selectedItems().size(), 5);
    EXPECT_EQ(table->selectedItems().value(1)->text().toStdString(), Address(*second));
    window.findChild<QPushButton*>(QStringLiteral("disconnect"))->click();
    EXPECT_TRUE(WaitFor([&] { return second->state() == QAbstractSocket::UnconnectedState; }));
    // Shows that the click reached only the selected client.
    EXPECT_EQ(third->state(), QAbstractSocket::ConnectedState);
}

TEST_F(ClientsWindowTest, TheMenuEntryOpensOneWindowBesideThePanel) {
    QWidget panel;
    panel.resize(300, 200);
    panel.show();
    PanelMenu menu(&panel);
    ClientsTool tool(menu, &panel, instrument.Clients());
    ASSERT_EQ(panel.actions().size(), 1);
    EXPECT_EQ(panel.actions()[0]->text(), QStringLiteral("Clients…"));
    const auto windows = [] {
        std::vector<ClientsWindow*> found;
        // Qt's list also has windows that are hidden, so only visible ones count as open.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = dynamic_cast<ClientsWindow*>(widget); window && window->isVisible())
                found.push_back(window);
        return found;
    };
    EXPECT_TRUE(windows().empty());
    panel.actions()[0]->trigger();
    // The second trigger must bring up the same window again and not add another.
    panel.actions()[0]->trigger();
    ASSERT_EQ(windows().size(), 1u);
    EXPECT_EQ(windows()[0]->windowTitle(), QStringLiteral("TALVEN Remote Control Tester - Clients"));
    // Frames are compared rather than contents, so the title bars and borders may not overlap
    // either.
    EXPECT_FALSE(windows()[0]->frameGeometry().intersects(panel.frameGeometry()));
}

}  // namespace

// The built program asked for metrics where it cannot listen: one line and
// status 2, before a single query reaches the supply.
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "e2e/sim_process.h"

namespace {

TEST(MetricsListen, APortInUseEndsTheRunWithStatus2BeforeThePoll) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimProcess sim(dir.path());
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const QString at = QStringLiteral("127.0.0.1:%1").arg(taken.serverPort());

    QProcess panel;
    StartPanelBinary(panel, dir.path(), sim.Device(), {"--metrics", at});
    ASSERT_TRUE(panel.waitForFinished(10000));

    EXPECT_EQ(panel.exitCode(), 2);
    const QString err = QString::fromLocal8Bit(panel.readAllStandardError());
    EXPECT_TRUE(
        err.contains(QRegularExpression("^zeltrik: cannot serve metrics on " + QRegularExpression::escape(at) + ": .+$",
                                        QRegularExpression::MultilineOption)))
        << err.toStdString();
    EXPECT_TRUE(sim.Queries().empty()) << "the poll had started";
}

}  // namespace

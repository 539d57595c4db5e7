// The built program and the files that could hold it: a FIFO as ZELTRIK.CFG,
// a FIFO or a pipe to record into, with a reader that falls behind or none.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include "e2e/sim_process.h"

namespace {

constexpr const char* kHeader =
    "time,voltage_V,current_A,power_W,voltage_limit_V,current_limit_A,power_limit_W,margin_plus_pct,"
    "margin_minus_pct,output_on,overtemp,fine,remote,locked,online\r\n";

// SIGTERM ends it as its frame's close does, nothing it opened holding it.
void EndsOnTerminate(QProcess& panel) {
    ::kill(static_cast<pid_t>(panel.processId()), SIGTERM);
    ASSERT_TRUE(panel.waitForFinished(5000));
    EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(panel.exitCode(), 1);
}

TEST(FifoAsConfiguration, IsReadAsNoFileWithOneLineAndThePanelPolls) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    ASSERT_EQ(::mkfifo(dir.filePath("ZELTRIK.CFG").toLocal8Bit().constData(), 0600), 0);
    QProcess panel;
    ASSERT_NO_FATAL_FAILURE(StartPanelBinary(panel, dir.path(), sim.Device()));
    EXPECT_TRUE(WaitUntil([&] { return sim.Queries().size() >= 9; }, 8000)) << "COM2, as without a file";
    EndsOnTerminate(panel);
    const QByteArray err = panel.readAllStandardError();
    EXPECT_EQ(err.count("zeltrik: ignoring ZELTRIK.CFG (it is no regular file)"), 1) << err.toStdString();
}

TEST(RecordToAFifo, WithoutAReaderEndsTheStartAtOnceWithStatus2AndTheReason) {
    QTemporaryDir dir;
    ASSERT_EQ(::mkfifo(dir.filePath("feed").toLocal8Bit().constData(), 0600), 0);
    QProcess panel;
    ASSERT_NO_FATAL_FAILURE(StartPanelBinary(panel, dir.path(), dir.filePath("nothing"), {"--record", "feed"}));
    ASSERT_TRUE(panel.waitForFinished(5000));
    EXPECT_EQ(panel.exitCode(), 2);
    EXPECT_EQ(panel.readAllStandardError().toStdString(), "zeltrik: Cannot write feed (no program reads from it)\n");
}

// A reader that takes the header and then nothing: the poll goes on and
// SIGTERM still ends the panel; no write of a row waits for the reader.
TEST(RecordToAFifo, AReaderThatTakesNothingHoldsNeitherThePollNorTheEnd) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    const QByteArray feed = dir.filePath("feed").toLocal8Bit();
    ASSERT_EQ(::mkfifo(feed.constData(), 0600), 0);
    const int reader = ::open(feed.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    QProcess panel;
    ASSERT_NO_FATAL_FAILURE(StartPanelBinary(panel, dir.path(), sim.Device(), {"--record", "feed"}));
    EXPECT_TRUE(WaitUntil([&] { return sim.Queries().size() >= 19; }, 8000));
    char header[512];
    const ssize_t got = ::read(reader, header, sizeof header);
    EXPECT_EQ(std::string(header, got > 0 ? static_cast<std::size_t>(got) : 0).substr(0, std::strlen(kHeader)),
              kHeader);
    EndsOnTerminate(panel);
    ::close(reader);
}

// --record /dev/stdout | cat: the header, then a row a cycle, as they come.
TEST(RecordToAPipe, DevStdoutIsALiveFeed) {
    QTemporaryDir dir;
    SimProcess sim(dir.path());
    QProcess panel;
    ASSERT_NO_FATAL_FAILURE(StartPanelBinary(panel, dir.path(), sim.Device(), {"--record", "/dev/stdout"}));
    QByteArray out;
    EXPECT_TRUE(WaitUntil(
        [&] {
            out += panel.readAllStandardOutput();
            return out.count("\r\n") >= 3;
        },
        8000));
    EXPECT_EQ(panel.state(), QProcess::Running) << "rows while it runs, not at its end";
    EXPECT_TRUE(out.startsWith(kHeader)) << out.toStdString();
    EXPECT_EQ(out.count(kHeader), 1);
    EndsOnTerminate(panel);
}

}  // namespace

// The real port table on a pseudo-terminal: the test holds the master side,
// the channel opens the slave as COM2.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "channel_fixture.h"
#include "fakes/scoped_env.h"
#include "fakes/test_terminal.h"
#include "link/posix_comm_port.h"
#include "toolkit/qt_services.h"

using namespace owl;

namespace {

constexpr int kPatienceMs = 2000;

class PtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal_.emplace();
        device_ = std::make_unique<ScopedEnv>("ZELTRIK_COM2", terminal_->SlavePath());
        // The program's own pump moves the bytes; boxes stay recorded.
        toolkit_.onPump = [this](int waitMs) { qtPump_.PumpMessages(waitMs); };
    }

    void TearDown() override { ClosePort(Com2); }

    // What the supply's end receives, until count bytes have come or patience ends.
    std::string ReadMaster(std::size_t count) {
        std::string got;
        const QDeadlineTimer deadline(kPatienceMs);
        while (got.size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            pollfd ready{terminal_->Master(), POLLIN, 0};
            if (poll(&ready, 1, 10) <= 0) continue;
            char chunk[256];
            const ssize_t n = read(terminal_->Master(), chunk, sizeof chunk);
            if (n > 0) got.append(chunk, static_cast<std::size_t>(n));
        }
        return got;
    }

    // What the channel's reads collect, until count bytes have come or patience ends.
    std::string ReadChannel(std::size_t count) {
        std::string got;
        const QDeadlineTimer deadline(kPatienceMs);
        while (got.size() < count && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            RxRead(Com2);
            if (Com2.RxCnt > 0)
                got.append(Com2.RxBuf, static_cast<std::size_t>(Com2.RxCnt));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return got;
    }

    std::optional<TestTerminal> terminal_;
    std::unique_ptr<ScopedEnv> device_;
    QtToolkitServices qtPump_;
    FakeToolkit toolkit_;
    PosixCommPort port_;
    COMMIO Com2{port_, toolkit_};
};

TEST_F(PtyTest, QueryGoesOutAndTheReplyComesIn) {
    ASSERT_EQ(OpenPortByIndex(Com2, 1).code, kOpenOk);
    EXPECT_TRUE(toolkit_.boxes.empty());

    ASSERT_EQ(Com2.TxString("V", 1), 0);
    EXPECT_EQ(ReadMaster(3), "V\r\n");

    const std::string reply = "V12.34\r\n";
    ASSERT_EQ(write(terminal_->Master(), reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    EXPECT_EQ(ReadChannel(reply.size()), reply);

    ClosePort(Com2);
    EXPECT_EQ(Com2.CommId, -1);
}

TEST_F(PtyTest, PortInUseDoesNotOpenTwice) {
    PosixCommPort& port = port_;
    const int id = port.OpenComm("COM2", kRxQueue, kTxQueue);
    ASSERT_GE(id, 0);
    EXPECT_EQ(port.OpenComm("COM2", kRxQueue, kTxQueue), IE_OPEN);
    EXPECT_EQ(port.CloseComm(id), 0);
    EXPECT_NE(port.CloseComm(id), 0);
}

// Bytes leave the port only while events are processed, so without them
// the transmit queue fills and stays full.
TEST_F(PtyTest, TransmitQueueTakes128BytesUntilTheyGoOut) {
    PosixCommPort& port = port_;
    const int id = port.OpenComm("COM2", kRxQueue, kTxQueue);
    ASSERT_GE(id, 0);

    for (unsigned i = 0; i < kTxQueue; ++i) ASSERT_EQ(port.TransmitCommChar(id, 'x'), 0) << i;
    EXPECT_NE(port.TransmitCommChar(id, 'y'), 0);

    EXPECT_EQ(ReadMaster(kTxQueue), std::string(kTxQueue, 'x'));
    EXPECT_EQ(port.TransmitCommChar(id, 'z'), 0);
    EXPECT_EQ(port.CloseComm(id), 0);
}

// Sent bytes wait for the loop to turn so that they leave together; a close
// that comes first still lets them out.
TEST_F(PtyTest, BytesSentJustBeforeTheCloseStillLeave) {
    PosixCommPort& port = port_;
    const int id = port.OpenComm("COM2", kRxQueue, kTxQueue);
    ASSERT_GE(id, 0);
    for (char c : std::string("KO\r\n")) ASSERT_EQ(port.TransmitCommChar(id, c), 0);
    EXPECT_EQ(port.CloseComm(id), 0);
    EXPECT_EQ(ReadMaster(4), "KO\r\n");
}

// Seconds of processor time this process has used so far.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A byte that waits for room in a queue that the line does not empty costs
// next to no processor time: the pump sleeps between attempts instead of
// spinning.
TEST_F(PtyTest, WaitingForRoomCostsAlmostNoProcessorTime) {
    constexpr std::uint32_t kWaitMs = 2000;
    ASSERT_EQ(OpenPortByIndex(Com2, 1).code, kOpenOk);
    terminal_->StopTheLine();
    SetToolkit(&qtPump_);
    for (unsigned i = 0; i < kTxQueue; ++i) ASSERT_EQ(Com2.TxByte('q'), 0) << i;
    Com2.TxTimeout = kWaitMs;

    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    const std::int16_t result = Com2.TxByte('w');
    const auto waited = std::chrono::steady_clock::now() - wallBefore;
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    SetToolkit(&toolkit_);
    terminal_->RestartTheLine();

    EXPECT_NE(result, 0);
    ASSERT_GE(waited, std::chrono::milliseconds(kWaitMs));
    EXPECT_LT(cpu, 0.1) << "seconds of processor time for " << kWaitMs << " ms of waiting";
}

// Received bytes wait in the device between ticks; one read takes at most
// 1024 of them, whatever arrived in between.
TEST_F(PtyTest, AReadTakesEverythingThatArrivedUpTo1024Bytes) {
    ASSERT_EQ(OpenPortByIndex(Com2, 1).code, kOpenOk);
    std::string sent;
    for (int i = 0; sent.size() < 1500; ++i) {
        sent += 'V';
        sent += std::to_string(10000 + i);
        sent += "\r\n";
    }
    ASSERT_EQ(write(terminal_->Master(), sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    // Let the bytes reach the device and the loop turn over them.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    RxRead(Com2);
    ASSERT_EQ(Com2.RxCnt, kRxReadMax);
    std::string got(Com2.RxBuf, kRxReadMax);
    got += ReadChannel(sent.size() - got.size());
    EXPECT_EQ(got, sent);
}

}  // namespace

namespace {

TEST_F(PtyTest, PortWhoseOtherEndClosesIsGoneAndAnOpenOneIsNot) {
    ASSERT_EQ(OpenPortByIndex(Com2, 1).code, kOpenOk);
    // A live line that nobody answers is not gone.
    ASSERT_EQ(Com2.TxString("V", 1), 0);
    ASSERT_EQ(ReadMaster(3), "V\r\n");
    EXPECT_FALSE(port_.IsGone(Com2.CommId));

    terminal_.reset();
    const QDeadlineTimer deadline(kPatienceMs);
    while (!port_.IsGone(Com2.CommId) && !deadline.hasExpired()) {
        // The loss shows once a read meets it.
        QCoreApplication::processEvents();
        RxRead(Com2);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(port_.IsGone(Com2.CommId));
    EXPECT_FALSE(port_.IsGone(Com2.CommId + 1));
}

}  // namespace

namespace {

// Bytes of one send leave in one write once the loop turns: the supply
// never sees a query torn in two.
TEST_F(PtyTest, ASendLeavesInOneWriteWhenTheLoopTurns) {
    ASSERT_EQ(OpenPortByIndex(Com2, 1).code, kOpenOk);
    std::string leaked;
    toolkit_.onPump = [this, &leaked](int waitMs) {
        qtPump_.PumpMessages(waitMs);
        char chunk[16];
        const ssize_t n = read(terminal_->Master(), chunk, sizeof chunk);
        if (n > 0) leaked.append(chunk, static_cast<std::size_t>(n));
    };

    ASSERT_EQ(Com2.TxString("KRE", 1), 0);
    EXPECT_EQ(leaked, "") << "bytes left while the send was still going on";

    std::string first;
    const QDeadlineTimer deadline(kPatienceMs);
    while (first.empty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        pollfd ready{terminal_->Master(), POLLIN, 0};
        if (poll(&ready, 1, 10) <= 0) continue;
        char chunk[16];
        const ssize_t n = read(terminal_->Master(), chunk, sizeof chunk);
        if (n > 0) first.assign(chunk, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(first, "KRE\r\n");
}

}  // namespace

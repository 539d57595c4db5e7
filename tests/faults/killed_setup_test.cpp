// A process killed while Setup rewrites the configuration file.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "protocol/config.h"

namespace {

constexpr int kKills = 200;
constexpr int kMaxDelayUs = 5000;
// A fixed seed repeats the same delays in each run, though where a kill lands still depends on
// scheduling.
constexpr std::uint32_t kSeed = 20240607;

// What the writer stores: port index 0..3, period index 3, little-endian.
bool WrittenByTheWriter(const QByteArray& bytes) {
    // The size is tested first, so the four index reads stay in range; bytes 02 00 03 00 pass,
    // while a file cut to 02 00 fails on size alone.
    return bytes.size() == static_cast<int>(kConfigFileSize) && bytes[0] >= 0 && bytes[0] <= 3 && bytes[1] == 0 &&
           bytes[2] == kStoredPeriodIndex && bytes[3] == 0;
}

TEST(KilledSetupFault, ConfigFileIsNeverLeftShorterThanFourBytes) {
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath(kConfigFileName));
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> delayUs(0, kMaxDelayUs);
    const auto temporaries = [&] {
        return QDir(dir.path()).entryList({QString(kConfigFileName) + ".tmp-*"}, QDir::Files);
    };
    bool written = false;
    int killsLeavingATemporary = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess writer;
        writer.setWorkingDirectory(dir.path());
        writer.start(CONFIG_WRITER_PATH, {});
        // The writer's first output starts the clock, so the random delay does not count process
        // start-up.
        ASSERT_TRUE(writer.waitForReadyRead(5000));
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        writer.kill();
        // Once the writer has ended, it can't change the directory during the checks below.
        ASSERT_TRUE(writer.waitForFinished(5000));
        // Counts rounds, not files: several leftovers after one kill add one.
        if (!temporaries().isEmpty()) ++killsLeavingATemporary;

        // A missing file is accepted only until one has been seen; from then on each kill must
        // leave a complete one.
        if (!file.exists()) {
            ASSERT_FALSE(written) << "the file vanished at kill " << kill;
            continue;
        }
        written = true;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        ASSERT_TRUE(WrittenByTheWriter(bytes)) << "kill " << kill << ": " << bytes.toHex(' ').toStdString();
    }
    EXPECT_TRUE(written);
    // With no leftover at all, no kill would be known to have interrupted a save.
    EXPECT_GT(killsLeavingATemporary, 0);
    RecordProperty("kills_leaving_a_temporary", killsLeavingATemporary);

    // The killed writers no longer run: the next save clears what they left.
    const std::int16_t data[2] = {0, kStoredPeriodIndex};
    ASSERT_TRUE(WriteConfigFile(file.fileName().toStdString(), data));
    EXPECT_EQ(temporaries(), QStringList());
}

}  // namespace

/*
 * Checks the reading and writing of the configuration file, two 16-bit words stored low byte
 * first, against real files in a scratch directory. The read tests cover short, long, missing and
 * non-regular files and what stays in the caller's array. The write tests show that a new file
 * takes the place of the old one through a temporary, so the old content survives any failure and
 * no temporary is left behind. Two small tests cover the default record and the period table.
 */
#include "protocol/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "../fakes/file_size_limit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The stream opens with truncation, so an earlier, longer content leaves nothing behind.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as empty here, so tests that care about existence check Entries as well.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test works in a fresh directory of its own.
class ConfigFile : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The random number keeps parallel runs apart. Should the name be taken after all,
        // create_directory returns false and the assertion stops the test before it uses a foreign
        // directory.
        dir_ = fs::temp_directory_path() / ("zeltrik-config-" + std::to_string(random()));
        ASSERT_TRUE(fs::create_directory(dir_));
        file_ = dir_ / kConfigFileName;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Tests compare the whole set of names, which also exposes a forgotten temporary.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
        return names;
    }

    fs::path dir_;
    fs::path file_;
};

TEST(ConfigRecord, StartsAtDefaults) {
    const ConfigRecord ConfigData;
    EXPECT_EQ(ConfigData[0], 1);
    EXPECT_EQ(ConfigData[1], 1);
}

// Indices 0 to 5 give 500 ms steps, (index + 1) * 500. Anything outside falls back to 1000 ms, the
// period of the default index 1.
TEST(UpdatePeriod, ByIndex) {
    const std::pair<int, int> table[] = {{0, 500},  {1, 1000},  {2, 1500}, {3, 2000},    {4, 2500},
                                         {5, 3000}, {-1, 1000}, {6, 1000}, {32767, 1000}};
    for (const auto& [index, period] : table) EXPECT_EQ(UpdatePeriodMs(index), period) << index;
}

struct ReadCase {
    Bytes file;
    std::int16_t before[2];
    int count;
    std::int16_t after[2];
};

TEST_F(ConfigFile, ReadFillsOnlyTheBytesTheFileHas) {
    // Bytes are laid over the old words one at a time. With -1 (FF FF) before, the single byte 02
    // replaces only the low half, giving FF02, which is -254. The three bytes 02 01 03 give 0102
    // and FF03, which is -253. A fifth byte is ignored, and an empty file counts 0 and not -1.
    const ReadCase table[] = {
        {{0x02, 0x00, 0x05, 0x00}, {1, 1}, 4, {2, 5}},
        {{0x34, 0x12, 0xFE, 0xFF}, {1, 1}, 4, {0x1234, -2}},
        {{0x02, 0x00, 0x05, 0x00, 0x07}, {1, 1}, 4, {2, 5}},
        {{0x02, 0x00}, {1, 1}, 2, {2, 1}},
        {{0x03}, {1, 1}, 1, {3, 1}},
        {{0x02}, {-1, -1}, 1, {-254, -1}},
        {{0x02, 0x01, 0x03}, {1, -1}, 3, {0x0102, -253}},
        {{}, {1, 1}, 0, {1, 1}},
    };
    for (const ReadCase& c : table) {
        WriteBytes(file_, c.file);
        std::int16_t data[2] = {c.before[0], c.before[1]};
        EXPECT_EQ(ReadConfigFile(file_.string(), data), c.count) << c.file.size() << " bytes";
        EXPECT_EQ(data[0], c.after[0]) << c.file.size() << " bytes";
        EXPECT_EQ(data[1], c.after[1]) << c.file.size() << " bytes";
    }
}

// The -1 tells a missing file from an empty one, which returns 0.
TEST_F(ConfigFile, ReadOfMissingFileFailsAndKeepsData) {
    std::int16_t data[2] = {2, 3};
    EXPECT_EQ(ReadConfigFile(file_.string(), data), -1);
    EXPECT_EQ(data[0], 2);
    EXPECT_EQ(data[1], 3);
}

// A FIFO would hold the open (no writer) or the read (a writer that sends
// nothing) for good; a device is no configuration either.
TEST_F(ConfigFile, ReadOfWhatIsNoRegularFileCountsAsNoFileWithOneLine) {
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    const auto readsAsNone = [](const std::string& path) {
        std::int16_t data[2] = {2, 3};
        std::ostringstream err;
        EXPECT_EQ(ReadConfigFile(path, data, err), -1) << path;
        EXPECT_EQ(data[0], 2);
        EXPECT_EQ(data[1], 3);
        // Compares the whole output, so a second line or a missing one fails too.
        EXPECT_EQ(err.str(), "zeltrik: ignoring " + path + " (it is no regular file); starting as without one\n");
    };
    readsAsNone(file_.string());
    // Opening a FIFO for both reading and writing does not wait for a partner on Linux, while
    // opening it for writing alone with O_NONBLOCK fails when nobody reads.
    const int writer = ::open(file_.c_str(), O_RDWR | O_NONBLOCK);  // one that sends nothing
    ASSERT_GE(writer, 0);
    readsAsNone(file_.string());
    ::close(writer);
    // Reading it would succeed at once with zero bytes, so it has to be refused for its file type
    // and not for a failed read.
    readsAsNone("/dev/zero");
}

struct WriteCase {
    std::int16_t data[2];
    Bytes file;
};

TEST_F(ConfigFile, WriteStoresLittleEndianWordsAndReadsBack) {
    const WriteCase table[] = {
        {{2, 3}, {0x02, 0x00, 0x03, 0x00}},
        {{-1, 3}, {0xFF, 0xFF, 0x03, 0x00}},
        {{0x1234, -2}, {0x34, 0x12, 0xFE, 0xFF}},
    };
    for (const WriteCase& c : table) {
        ASSERT_TRUE(WriteConfigFile(file_.string(), c.data));
        EXPECT_EQ(ReadBytes(file_), c.file);
        // Starts at values that no row holds, so a read that stored nothing would show.
        std::int16_t back[2] = {0, 0};
        EXPECT_EQ(ReadConfigFile(file_.string(), back), 4);
        EXPECT_EQ(back[0], c.data[0]);
        EXPECT_EQ(back[1], c.data[1]);
    }
    // Three writes in a row leave just the one file, so each temporary was renamed or removed.
    EXPECT_EQ(Entries(), std::set<std::string>{kConfigFileName});
}

TEST_F(ConfigFile, WriteReplacesLongerExistingFile) {
    WriteBytes(file_, {9, 9, 9, 9, 9, 9, 9, 9});
    const std::int16_t data[2] = {2, 3};
    ASSERT_TRUE(WriteConfigFile(file_.string(), data));
    EXPECT_EQ(ReadBytes(file_), (Bytes{0x02, 0x00, 0x03, 0x00}));
    EXPECT_EQ(Entries(), std::set<std::string>{kConfigFileName});
}

// A file rewritten in place would show the new bytes through every name and
// handle of the old one, and would be short for a moment.
TEST_F(ConfigFile, WriteNeverTouchesTheOldFile) {
    WriteBytes(file_, {0x01, 0x00, 0x01, 0x00});
    const fs::path other = dir_ / "other-name";
    // A second name and an open handle both stay with the old file. After the write they must
    // still show the old bytes, and the link count of 1 shows that the new file is a separate one.
    fs::create_hard_link(file_, other);
    std::ifstream held(file_, std::ios::binary);

    const std::int16_t data[2] = {2, 3};
    ASSERT_TRUE(WriteConfigFile(file_.string(), data));

    EXPECT_EQ(ReadBytes(file_), (Bytes{0x02, 0x00, 0x03, 0x00}));
    EXPECT_EQ(ReadBytes(other), (Bytes{0x01, 0x00, 0x01, 0x00}));
    EXPECT_EQ(fs::hard_link_count(file_), 1u);
    const Bytes seen((std::istreambuf_iterator<char>(held)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, (Bytes{0x01, 0x00, 0x01, 0x00}));
}

// The rename replaces the link itself and does not follow it, so the file it pointed to keeps its
// bytes.
TEST_F(ConfigFile, WriteReplacesSymlinkAndLeavesItsTarget) {
    const fs::path target = dir_ / "elsewhere";
    WriteBytes(target, {7, 7});
    fs::create_symlink(target, file_);

    const std::int16_t data[2] = {2, 3};
    ASSERT_TRUE(WriteConfigFile(file_.string(), data));

    EXPECT_FALSE(fs::is_symlink(file_));
    EXPECT_EQ(ReadBytes(file_), (Bytes{0x02, 0x00, 0x03, 0x00}));
    EXPECT_EQ(ReadBytes(target), (Bytes{7, 7}));
}

// The missing directory is not created on the way.
TEST_F(ConfigFile, WriteIntoMissingDirectoryFails) {
    const std::int16_t data[2] = {2, 3};
    EXPECT_FALSE(WriteConfigFile((dir_ / "missing" / kConfigFileName).string(), data));
    EXPECT_EQ(Entries(), std::set<std::string>{});
}

TEST_F(ConfigFile, WriteBelowRegularFileFails) {
    WriteBytes(dir_ / "dir", {5});
    const std::int16_t data[2] = {2, 3};
    EXPECT_FALSE(WriteConfigFile((dir_ / "dir" / kConfigFileName).string(), data));
    EXPECT_EQ(ReadBytes(dir_ / "dir"), Bytes{5});
    EXPECT_EQ(Entries(), std::set<std::string>{"dir"});
}

TEST_F(ConfigFile, WriteOverDirectoryFailsAndRemovesItsTemporary) {
    fs::create_directory(file_);
    // A directory with content cannot be replaced by a rename, so the failure comes at the last
    // step, when the temporary already exists and has to be cleaned up.
    WriteBytes(file_ / "inside", {5});
    const std::int16_t data[2] = {2, 3};
    EXPECT_FALSE(WriteConfigFile(file_.string(), data));
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(ReadBytes(file_ / "inside"), Bytes{5});
    EXPECT_EQ(Entries(), std::set<std::string>{kConfigFileName});
}

// The id of a process that has just ended.
pid_t EndedProcess() {
    const pid_t child = fork();
    // _exit skips the exit handlers and stream flushing that the child has copied from the test
    // process.
    if (child == 0) _exit(0);
    // Until it is waited for, an ended child remains as a zombie and its id still counts as in
    // use.
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(ConfigFile, WriteRemovesTemporariesOfWritersThatNoLongerRun) {
    const std::string dead = std::to_string(EndedProcess());
    // The parent of the test process stands in for another writer that is still running.
    const std::string live = std::to_string(getppid());
    const std::string temporary = std::string(kConfigFileName) + ".tmp-";
    // Names that must survive. A temporary is recognised only by the exact form of file name,
    // ".tmp-", process id, "-" and a number, and goes only if that process has ended.
    const std::set<std::string> kept = {
        kConfigFileName,
        temporary + live + "-0",  // its writer may still rename it
        temporary + dead,         // not a name the writer gives
        temporary + dead + "-1x",
        temporary + "-" + dead + "-1",
        "OTHER.CFG.tmp-" + dead + "-0",  // another file's
    };
    for (const std::string& name : kept) WriteBytes(dir_ / name, {9});
    // These two fit the form and belong to the ended process, so they are the ones the write must
    // remove.
    for (const char* attempt : {"-0", "-7"}) WriteBytes(dir_ / (temporary + dead + attempt), {9});

    const std::int16_t data[2] = {2, 3};
    ASSERT_TRUE(WriteConfigFile(file_.string(), data));

    EXPECT_EQ(Entries(), kept);
    EXPECT_EQ(ReadBytes(file_), (Bytes{0x02, 0x00, 0x03, 0x00}));
}

// A file size limit of two bytes cuts the write short, as a full disk would.
TEST_F(ConfigFile, ShortWriteFailsAndKeepsOldFile) {
    WriteBytes(file_, {0x01, 0x00, 0x01, 0x00});
    const std::int16_t data[2] = {2, 3};

    // Starts as true, so the false expected below can come only from the call.
    bool written = true;
    {
        FileSizeLimit twoBytes(2);
        written = WriteConfigFile(file_.string(), data);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(file_), (Bytes{0x01, 0x00, 0x01, 0x00}));
    EXPECT_EQ(Entries(), std::set<std::string>{kConfigFileName});
}

}  // namespace

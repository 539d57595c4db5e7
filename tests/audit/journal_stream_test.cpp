// Standard error is the journal only when it is the stream JOURNAL_STREAM names.
#include "audit/journal_stream.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The value is a function because the device and inode of standard error are known only when the
// test runs.
struct StreamCase {
    const char* name;
    // What JOURNAL_STREAM holds, from standard error's device and inode; none: unset.
    std::optional<std::string> (*value)(unsigned long long device, unsigned long long inode);
    bool journal;
};

class JournalStreams : public testing::TestWithParam<StreamCase> {
protected:
    // The environment belongs to the whole process, so later tests would see a value left here. A
    // variable that was unset is removed again, not set to an empty text.
    ~JournalStreams() override {
        if (previous_)
            setenv("JOURNAL_STREAM", previous_->c_str(), 1);
        else
            unsetenv("JOURNAL_STREAM");
    }

private:
    // Read while the fixture is built, before the test body changes the variable, and copied, as
    // setenv may invalidate the pointer from getenv.
    std::optional<std::string> previous_ =
        std::getenv("JOURNAL_STREAM") ? std::optional<std::string>(std::getenv("JOURNAL_STREAM")) : std::nullopt;
};

TEST_P(JournalStreams, AreStandardErrorOnlyWhenTheyNameIt) {
    // Descriptor 2 is standard error, whatever it is connected to in this run.
    struct stat err {};
    ASSERT_EQ(fstat(2, &err), 0);
    const auto value = GetParam().value(err.st_dev, err.st_ino);
    if (value)
        setenv("JOURNAL_STREAM", value->c_str(), 1);
    else
        unsetenv("JOURNAL_STREAM");
    EXPECT_EQ(StandardErrorIsJournal(), GetParam().journal);
}

// Both numbers in decimal with a colon between them: device 5 and inode 77 give "5:77".
std::string Pair(unsigned long long device, unsigned long long inode) {
    return std::to_string(device) + ":" + std::to_string(inode);
}

// Adding 1 to one number at a time shows that both are compared. The trailing "x" shows that the
// text must end after the inode, and "journal" that text without a pair is a plain no.
INSTANTIATE_TEST_SUITE_P(
    Journal, JournalStreams,
    testing::Values(
        StreamCase{"Unset", [](unsigned long long, unsigned long long) { return std::optional<std::string>(); }, false},
        StreamCase{"StandardErrorsOwn",
                   [](unsigned long long d, unsigned long long i) { return std::optional(Pair(d, i)); }, true},
        StreamCase{"AnotherInode",
                   [](unsigned long long d, unsigned long long i) { return std::optional(Pair(d, i + 1)); }, false},
        StreamCase{"AnotherDevice",
                   [](unsigned long long d, unsigned long long i) { return std::optional(Pair(d + 1, i)); }, false},
        StreamCase{"TrailingText",
                   [](unsigned long long d, unsigned long long i) { return std::optional(Pair(d, i) + "x"); }, false},
        StreamCase{"NoPair",
                   [](unsigned long long, unsigned long long) { return std::optional<std::string>("journal"); },
                   false}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace

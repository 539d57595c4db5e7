// The failed-send report held back while its owner has said already why no
// send can go out: every failure still counted, none shown, and the first
// after it shown as at a start.
#include <gtest/gtest.h>

#include "panel/tx_error_report.h"

namespace {

class QuietReport : public ::testing::Test {
protected:
    QuietReport() {
        report.OnFailure([this] { ++failures; });
        report.QuietWhile([this] { return quiet; });
    }

    int shown = 0;
    int failures = 0;
    bool quiet = true;
    TxErrorReport report{[this] { ++shown; }};
};

TEST_F(QuietReport, ShowsNoFailureWhileQuietButCountsEach) {
    report.Query(1, false);
    report.Query(1, false);
    report.Command(1, false);

    EXPECT_EQ(shown, 0);
    EXPECT_EQ(failures, 3);
}

TEST_F(QuietReport, TheFirstFailingQueryAfterItReports) {
    report.Query(1, false);
    quiet = false;
    report.Query(1, false);
    report.Query(1, false);

    EXPECT_EQ(shown, 1);
    EXPECT_EQ(failures, 3);
}

TEST_F(QuietReport, AKeysFailureAfterItReports) {
    report.Command(1, false);
    quiet = false;
    report.Command(1, false);

    EXPECT_EQ(shown, 1);
}

}  // namespace

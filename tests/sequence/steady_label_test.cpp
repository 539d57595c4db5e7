// The word-wrapped label that asks its window's layout again only when its
// text needs another height, and then takes that height.
#include "sequence/steady_label.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "layout_requests.h"

namespace sequence_test {
namespace {

using sequence::SteadyLabel;

const QString kLong =
    QStringLiteral("stopped: step 3 measured 11.20 V, below its least of 11.50 V, and the run was told to stop there");

class SteadyLabelTest : public testing::Test {
protected:
    SteadyLabelTest() {
        auto* layout = new QVBoxLayout(&window);
        // Above it, what takes the window's height beside it, as the steps do.
        auto* above = new QPushButton(QStringLiteral("above"));
        above->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(above, 1);
        layout->addWidget(status);
        status->SetText(QStringLiteral("step 1/6"));
        window.resize(240, 200);
        window.show();
        // The first layout of a shown window asks for one more.
        Settle();
        Settle();
    }
    static void Settle() { QApplication::sendPostedEvents(); }
    int Needed() const { return status->label()->heightForWidth(status->width()); }

    QWidget window;
    SteadyLabel* status = new SteadyLabel;
};

TEST_F(SteadyLabelTest, ANewTextOfTheSameHeightLeavesTheWindowsLayoutAlone) {
    const QRect before = status->geometry();
    LayoutRequests requests(window);
    for (const char* text : {"step 2/6, round 1/9", "step 3/6, round 1/9", "completed"}) {
        status->SetText(QString::fromLatin1(text));
        Settle();
        EXPECT_EQ(status->label()->text(), QString::fromLatin1(text));
    }
    EXPECT_EQ(requests.count, 0);
    EXPECT_EQ(status->geometry(), before);
    EXPECT_EQ(status->label()->geometry(), status->rect());
}

TEST_F(SteadyLabelTest, ATextThatNeedsMoreOrFewerLinesTakesItsHeight) {
    const int oneLine = status->height();
    ASSERT_EQ(oneLine, Needed());
    status->SetText(kLong);
    Settle();
    EXPECT_GT(status->height(), 2 * oneLine) << "the whole text shown, wrapped";
    EXPECT_EQ(status->height(), Needed());
    EXPECT_EQ(status->label()->geometry(), status->rect());
    status->SetText(QStringLiteral("completed"));
    Settle();
    EXPECT_EQ(status->height(), oneLine);
}

TEST_F(SteadyLabelTest, AWiderWindowWrapsTheTextAgain) {
    status->SetText(kLong);
    Settle();
    const int narrow = status->height();
    window.resize(900, 200);
    Settle();
    EXPECT_LT(status->height(), narrow);
    EXPECT_EQ(status->height(), Needed());
}

}  // namespace
}  // namespace sequence_test

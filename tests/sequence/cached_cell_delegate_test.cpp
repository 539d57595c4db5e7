// The delegate that keeps its drawn cells: a table drawn from them shows the
// same pixels as the style draws, and a cell is drawn by the style once for
// each look it takes, within a bound.
#include "sequence/cached_cell_delegate.h"

#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include "counting_style.h"

namespace sequence_test {
namespace {

using sequence::CachedCellDelegate;

// Cells in the looks a table of steps takes: plain, right-aligned, bold on a
// coloured row, coloured text, bold alone, and a text too long for its
// column.
void Fill(QStandardItemModel& model) {
    model.setColumnCount(3);
    model.setRowCount(4);
    QFont bold;
    bold.setBold(true);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            auto* item = new QStandardItem(QStringLiteral("%1.5 ≤ V").arg(row * 3 + column));
            if (column == 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (row == 1) {
                item->setBackground(QColor(0xff, 0xe8, 0x8c));
                item->setFont(bold);
            }
            if (row == 2) item->setForeground(QColor(0x1b, 0x6e, 0x20));
            model.setItem(row, column, item);
        }
    }
    model.item(3, 1)->setText(model.item(0, 1)->text());
    model.item(3, 1)->setFont(bold);
    model.item(3, 2)->setText(QStringLiteral("fail: voltage 13.00 V above max_V 12.5, and more besides"));
}

QImage Shown(QTableView& view) {
    view.resize(360, 160);
    view.horizontalHeader()->resizeSection(2, 120);
    return view.viewport()->grab().toImage();
}

// How the cached table is set against the plain one: the direction of both,
// and whether its cells draw the view's grid, sized to their contents.
struct Layout {
    const char* name;
    Qt::LayoutDirection direction;
    bool gridInCells;
};

class CachedCellDelegateLayouts : public testing::TestWithParam<Layout> {};

TEST_P(CachedCellDelegateLayouts, DrawTheSamePixelsAsTheStyle) {
    QStandardItemModel model;
    Fill(model);
    QTableView plain;
    plain.setModel(&model);
    QTableView cached;
    cached.setModel(&model);
    auto* delegate = new CachedCellDelegate(&cached);
    if (GetParam().gridInCells) delegate->DrawGridOf(cached);
    cached.setItemDelegate(delegate);
    for (QTableView* view : {&plain, &cached}) {
        view->setLayoutDirection(GetParam().direction);
        if (GetParam().gridInCells) {
            view->resizeColumnsToContents();
            view->resizeRowsToContents();
        }
    }
    EXPECT_EQ(cached.showGrid(), !GetParam().gridInCells);
    const QImage expected = Shown(plain);
    Shown(cached);
    const QImage drawn = Shown(cached);
    ASSERT_EQ(drawn.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) differing += drawn.pixel(x, y) != expected.pixel(x, y);
    }
    EXPECT_EQ(differing, 0) << "of " << drawn.width() * drawn.height() << " pixels";
}

INSTANTIATE_TEST_SUITE_P(Tables, CachedCellDelegateLayouts,
                         testing::Values(Layout{"ViewsGrid", Qt::LeftToRight, false},
                                         Layout{"GridInCells", Qt::LeftToRight, true},
                                         Layout{"GridInCellsRightToLeft", Qt::RightToLeft, true}),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

TEST(CachedCellDelegate, DrawsEachLookOnceAndKeepsNoMoreThanItsBound) {
    CountingStyle style;
    QStandardItemModel model;
    Fill(model);
    QTableView view;
    view.setStyle(&style);
    view.setModel(&model);
    auto* delegate = new CachedCellDelegate(&view);
    view.setItemDelegate(delegate);
    Shown(view);
    const int first = style.drawn[QStyle::CE_ItemViewItem];
    ASSERT_EQ(first, 12);
    Shown(view);
    EXPECT_EQ(style.drawn[QStyle::CE_ItemViewItem], first) << "every cell from what was kept";

    model.item(1, 1)->setText(QStringLiteral("running"));
    Shown(view);
    EXPECT_EQ(style.drawn[QStyle::CE_ItemViewItem], first + 1) << "only the cell whose look changed";

    for (int i = 0; i < CachedCellDelegate::kMaxCells + 10; ++i) {
        model.item(0, 0)->setText(QString::number(i));
        Shown(view);
        ASSERT_LE(delegate->Kept(), CachedCellDelegate::kMaxCells);
    }
}

}  // namespace
}  // namespace sequence_test

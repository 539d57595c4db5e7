// An item delegate that keeps what the style drew of each cell and draws a
// cell the same again from it: the style lays out and shapes a cell's text
// anew at every paint, which costs a table whose rows change look every
// second (a running step) many times the copy. For cells of text on plain
// colours, as the table of steps has.
#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QSize>
#include <QStyledItemDelegate>

class QTableView;

namespace sequence {

class CachedCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // Enough for every cell a window of steps shows, in both of its looks.
    static constexpr qsizetype kMaxCells = 512;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The view's solid grid goes into each kept cell, its line on the cell's
    // right and bottom edge, and the view draws it no more: the view strokes
    // its grid lines across every row it paints again, at several times the
    // cost of the copy. Cells are measured a line larger, as the view
    // measures them with its own grid.
    void DrawGridOf(QTableView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // How many cells are kept now.
    qsizetype Kept() const { return cells_.size(); }

    // Everything of a cell's look that its drawing depends on.
    struct Look {
        QString text;
        QFont font;
        QSize size;
        qint64 palette = 0;
        qreal ratio = 1;
        QRgb background = 0;
        QRgb foreground = 0;
        QRgb grid = 0;
        int alignment = 0;
        int state = 0;
        int features = 0;
        int position = 0;
        int elide = 0;
        int direction = 0;

        friend bool operator==(const Look&, const Look&) = default;
    };

private:
    mutable QHash<Look, QPixmap> cells_;
    bool grid_ = false;
};

size_t qHash(const CachedCellDelegate::Look& look, size_t seed = 0);

}  // namespace sequence

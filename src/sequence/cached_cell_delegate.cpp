/*
 * Paints table cells from pixmaps kept by their look, so that a look already met is copied instead
 * of laid out and styled again. Painting builds a key from the style option, takes the pixmap
 * found under it or has the base delegate draw a new one, and copies that to the view. Once the
 * grid has been taken over from the view, its lines are part of each pixmap.
 */
#include "sequence/cached_cell_delegate.h"

#include <QPainter>
#include <QTableView>

namespace sequence {

// The look holds more than is mixed in here, the pixel ratio and the alignment among it: looks
// that differ only there collide, and equality has to tell them apart.
size_t qHash(const CachedCellDelegate::Look& look, size_t seed) {
    return qHashMulti(seed, look.text, look.font, look.size.width(), look.size.height(), look.palette, look.background,
                      look.foreground, look.grid, look.state);
}

void CachedCellDelegate::DrawGridOf(QTableView& view) {
    // Other grid styles stay with the view, since paint strokes solid lines only.
    if (view.gridStyle() != Qt::SolidLine) return;
    view.setShowGrid(false);
    grid_ = true;
}

void CachedCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (option.rect.isEmpty()) return;
    QStyleOptionViewItem shown(option);
    initStyleOption(&shown, index);
    const qreal ratio = painter->device()->devicePixelRatioF();
    const bool grid = grid_ && option.widget;
    // The colour the view would stroke its grid in, opaque as it takes it.
    const QRgb gridColour = grid ? QColor(static_cast<QRgb>(option.widget->style()->styleHint(
                                              QStyle::SH_Table_GridLineColor, &option, option.widget)))
                                       .rgba()
                                 : 0;
    const bool rightToLeft = option.direction == Qt::RightToLeft;
    const Look look{shown.text,
                    shown.font,
                    option.rect.size(),
                    option.palette.cacheKey(),
                    ratio,
                    shown.backgroundBrush.style() == Qt::NoBrush ? 0 : shown.backgroundBrush.color().rgba(),
                    shown.palette.color(QPalette::Text).rgba(),
                    gridColour,
                    static_cast<int>(shown.displayAlignment),
                    static_cast<int>(shown.state),
                    static_cast<int>(shown.features),
                    shown.viewItemPosition,
                    shown.textElideMode,
                    shown.direction};
    auto kept = cells_.constFind(look);
    if (kept == cells_.constEnd()) {
        // Emptying the whole cache bounds its memory; cells still on show are drawn anew at their
        // next paint.
        if (cells_.size() >= kMaxCells) cells_.clear();
        // A 100 by 30 cell at ratio 2 takes 200 by 60 pixels; the ratio set on the pixmap keeps
        // the drawing below in the view's units.
        QPixmap cell(option.rect.size() * ratio);
        cell.setDevicePixelRatio(ratio);
        // The view's own background, which the style draws the cell on.
        cell.fill(option.palette.color(QPalette::Base));
        QPainter cellPainter(&cell);
        cellPainter.setFont(painter->font());
        cellPainter.setPen(painter->pen());
        // The option's rect stays in the view's coordinates, so the origin moves instead: a cell
        // at (200, 90) lands at (0, 0).
        cellPainter.translate(-option.rect.topLeft());
        // Where the view with its grid puts the cell: short of the line on its
        // right (left, right to left) and at its bottom.
        QStyleOptionViewItem inner(option);
        if (grid) inner.rect.adjust(rightToLeft ? 1 : 0, 0, rightToLeft ? 0 : -1, -1);
        QStyledItemDelegate::paint(&cellPainter, inner, index);
        if (grid) {
            const QRect& r = option.rect;
            const int x = rightToLeft ? r.left() : r.right();
            cellPainter.setPen(QPen(QColor(gridColour), 0, Qt::SolidLine));
            cellPainter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
            cellPainter.drawLine(x, r.top(), x, r.bottom());
        }
        kept = cells_.insert(look, cell);
    }
    painter->drawPixmap(option.rect.topLeft(), *kept);
}

// Makes up for the pixel that paint takes from the content for each line: 80 by 24 becomes 81 by
// 25.
QSize CachedCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return grid_ ? size + QSize(1, 1) : size;
}

}  // namespace sequence

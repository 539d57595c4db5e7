#include "sequence/cached_cell_delegate.h"

#include <QPainter>

namespace sequence {

size_t qHash(const CachedCellDelegate::Look& look, size_t seed) {
    return qHashMulti(seed, look.text, look.font, look.size.width(), look.size.height(), look.palette, look.background,
                      look.foreground, look.state);
}

void CachedCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (option.rect.isEmpty()) return;
    QStyleOptionViewItem shown(option);
    initStyleOption(&shown, index);
    const qreal ratio = painter->device()->devicePixelRatioF();
    const Look look{shown.text,
                    shown.font,
                    option.rect.size(),
                    option.palette.cacheKey(),
                    ratio,
                    shown.backgroundBrush.style() == Qt::NoBrush ? 0 : shown.backgroundBrush.color().rgba(),
                    shown.palette.color(QPalette::Text).rgba(),
                    static_cast<int>(shown.displayAlignment),
                    static_cast<int>(shown.state),
                    static_cast<int>(shown.features),
                    shown.viewItemPosition,
                    shown.textElideMode,
                    shown.direction};
    auto kept = cells_.constFind(look);
    if (kept == cells_.constEnd()) {
        if (cells_.size() >= kMaxCells) cells_.clear();
        QPixmap cell(option.rect.size() * ratio);
        cell.setDevicePixelRatio(ratio);
        // The view's own background, which the style draws the cell on.
        cell.fill(option.palette.color(QPalette::Base));
        QPainter cellPainter(&cell);
        cellPainter.setFont(painter->font());
        cellPainter.setPen(painter->pen());
        cellPainter.translate(-option.rect.topLeft());
        QStyledItemDelegate::paint(&cellPainter, option, index);
        kept = cells_.insert(look, cell);
    }
    painter->drawPixmap(option.rect.topLeft(), *kept);
}

}  // namespace sequence

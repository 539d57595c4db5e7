#include "sequence/cached_progress_bar.h"

#include <QPainter>
#include <QStyle>

namespace sequence {

void CachedProgressBar::paintEvent(QPaintEvent*) {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    if (!Holds(option)) DrawBar(option);
    QPainter painter(this);
    painter.drawPixmap(0, 0, bar_);
    if (!option.textVisible) return;
    QStyleOptionProgressBar label(option);
    label.rect = style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, this);
    style()->drawControl(QStyle::CE_ProgressBarLabel, &label, &painter, this);
}

bool CachedProgressBar::Holds(const QStyleOptionProgressBar& option) const {
    return !bar_.isNull() && drawnStyle_ == style() && drawnPalette_ == option.palette.cacheKey() &&
           bar_.devicePixelRatio() == devicePixelRatioF() && drawn_.rect == option.rect &&
           drawn_.state == option.state && drawn_.direction == option.direction && drawn_.minimum == option.minimum &&
           drawn_.maximum == option.maximum && drawn_.progress == option.progress &&
           drawn_.invertedAppearance == option.invertedAppearance && drawn_.bottomToTop == option.bottomToTop &&
           drawn_.textVisible == option.textVisible && drawn_.textAlignment == option.textAlignment;
}

// The groove and the contents as the style's whole bar draws them, on the
// background the bar stands on.
void CachedProgressBar::DrawBar(const QStyleOptionProgressBar& option) {
    const qreal ratio = devicePixelRatioF();
    bar_ = QPixmap(option.rect.size() * ratio);
    bar_.setDevicePixelRatio(ratio);
    bar_.fill(palette().color(backgroundRole()));
    QPainter painter(&bar_);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    QStyleOptionProgressBar part(option);
    part.rect = style()->subElementRect(QStyle::SE_ProgressBarGroove, &option, this);
    style()->drawControl(QStyle::CE_ProgressBarGroove, &part, &painter, this);
    part.rect = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    style()->drawControl(QStyle::CE_ProgressBarContents, &part, &painter, this);
    drawn_ = option;
    drawnPalette_ = option.palette.cacheKey();
    drawnStyle_ = style();
}

}  // namespace sequence

#include "sequence/cached_progress_bar.h"

#include <cmath>

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace sequence {

void CachedProgressBar::paintEvent(QPaintEvent*) {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    if (!Holds(option)) DrawBar(option);
    QPainter painter(this);
    painter.drawPixmap(0, 0, bar_);
    if (!option.textVisible) return;
    QStyleOptionProgressBar label(option);
    // Fusion lays its text over the whole bar, but asks for the label's place
    // by measuring the text first, a shaping of its own at every paint.
    const bool fusion = style()->name() == QLatin1String("fusion");
    label.rect = fusion ? option.rect : style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, this);
    // Fusion draws the text twice, beside the fill and over it, laying it out
    // and shaping it each time; while the fill stays clear of the text, the
    // one drawing beside it is all that shows.
    if (fusion) {
        // Laid out once, for its width and for its drawing, placed as a
        // centred drawText places a line.
        QTextLayout layout(label.text, font(), this);
        QTextOption single;
        single.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(single);
        // Else the layout lets its shaped glyphs go once laid out, and shapes
        // them again to draw.
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // The width drawText gives a line that does not wrap.
        line.setLineWidth(0x01000000);
        line.setPosition({0, 0});
        layout.endLayout();
        const qreal width = line.naturalTextWidth();
        if (FillClearOfText(label, qRound(width))) {
            painter.setPen(label.palette.text().color());
            const QRectF r = label.rect;
            layout.draw(&painter, {r.x() + (r.width() - width) / 2, r.y() + (r.height() - line.height()) / 2});
            return;
        }
    }
    style()->drawControl(QStyle::CE_ProgressBarLabel, &label, &painter, this);
}

bool CachedProgressBar::FillClearOfText(const QStyleOptionProgressBar& label, int textWidth) const {
    if (label.direction != Qt::LeftToRight || label.invertedAppearance || orientation() != Qt::Horizontal ||
        label.maximum <= label.minimum) {
        return false;
    }
    // A glyph may reach a pixel or two past its advance.
    constexpr int kOverhang = 3;
    const double filled = double(label.progress - label.minimum) / (label.maximum - label.minimum);
    const int fillEnd = label.rect.left() + int(std::ceil(filled * label.rect.width()));
    const int textStart = label.rect.center().x() - textWidth / 2;
    return fillEnd + kOverhang < textStart;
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

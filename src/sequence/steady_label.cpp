#include "sequence/steady_label.h"

#include <QLabel>

namespace sequence {

SteadyLabel::SteadyLabel(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
    label_->setWordWrap(true);
    setSizePolicy(label_->sizePolicy());
}

void SteadyLabel::SetText(const QString& text) {
    if (text == label_->text()) return;
    // The label's own request goes no further than this widget, which has no
    // layout; the window's layout is asked only for a new height.
    label_->setText(text);
    if (!isVisible() || label_->heightForWidth(width()) != height()) updateGeometry();
}

QSize SteadyLabel::sizeHint() const { return label_->sizeHint(); }

QSize SteadyLabel::minimumSizeHint() const { return label_->minimumSizeHint(); }

bool SteadyLabel::hasHeightForWidth() const { return true; }

int SteadyLabel::heightForWidth(int width) const { return label_->heightForWidth(width); }

void SteadyLabel::resizeEvent(QResizeEvent*) { label_->setGeometry(rect()); }

}  // namespace sequence

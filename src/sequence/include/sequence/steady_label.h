// A word-wrapped label whose new text lays its window out again only when the
// height the text needs changes. A QLabel asks its window's whole layout again
// at every new text, which a status that changes at every step makes costly.
#pragma once

#include <QWidget>

class QLabel;

namespace sequence {

class SteadyLabel : public QWidget {
    Q_OBJECT

public:
    explicit SteadyLabel(QWidget* parent = nullptr);

    // The label itself, for its name, font and look; its text goes through
    // SetText.
    QLabel* label() const { return label_; }
    void SetText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
};

}  // namespace sequence

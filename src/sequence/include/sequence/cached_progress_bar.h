// A progress bar that keeps the style's drawing of its bar and draws only its
// text again while the bar itself stays: a bar telling the time left changes
// its text every second, and the style's shaded, rounded bar costs many times
// what the text does. Meant for a bar on its window's plain background, which
// the kept drawing holds.
#pragma once

#include <QPixmap>
#include <QProgressBar>
#include <QStyleOptionProgressBar>

namespace sequence {

class CachedProgressBar : public QProgressBar {
    Q_OBJECT

public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether the bar's fill ends short of where its text, this wide, begins.
    bool FillClearOfText(const QStyleOptionProgressBar& label, int textWidth) const;
    // Whether the kept drawing shows the bar that the option describes.
    bool Holds(const QStyleOptionProgressBar& option) const;
    void DrawBar(const QStyleOptionProgressBar& option);

    QPixmap bar_;
    QStyleOptionProgressBar drawn_;
    qint64 drawnPalette_ = 0;
    const QStyle* drawnStyle_ = nullptr;
};

}  // namespace sequence

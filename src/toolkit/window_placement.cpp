/*
 * Computes where a window goes and how wide a caption needs it to be. CentreOnOwner takes the
 * owner's top-level frame, or the screen when there is no visible owner, and CentredOn does the
 * arithmetic.
 */
#include "toolkit/window_placement.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The window manager's icon and up to three buttons, counted in title heights.
constexpr int kTitleDecorations = 5;

QRect ScreenArea(const QWidget* near) {
    QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

QPoint CentredOn(const QRect& over, QSize size, const QRect& screen) {
    QPoint at(over.x() + (over.width() - size.width()) / 2, over.y() + (over.height() - size.height()) / 2);
    if (screen.isValid()) {
        // QRect's right is its last pixel, hence the + 1. The max keeps the upper bound from
        // falling below the lower: a 2000 wide window on a 1920 wide screen at 0 gives -80, raised
        // to 0, so its left edge stays visible.
        at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    }
    return at;
}

int CaptionWidth(const QString& caption) {
    // Title bars are drawn in a bold face of about the application's size.
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(caption) + kTitleDecorations * metrics.height() * 3 / 2;
}

void CentreOnOwner(QWidget& window, QWidget* owner) {
    QWidget* top = owner ? owner->window() : nullptr;
    const QRect screen = ScreenArea(top);
    const QRect over = top && top->isVisible() ? top->frameGeometry() : screen;
    window.move(CentredOn(over, window.size(), screen));
}

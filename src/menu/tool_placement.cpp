#include "menu/tool_placement.h"

#include <algorithm>
#include <array>

#include <QScreen>
#include <QWidget>

namespace {

constexpr int kGap = 8;

QRect KeptOn(QRect place, const QRect& screen) {
    place.moveLeft(
        std::clamp(place.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - place.width())));
    place.moveTop(std::clamp(place.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - place.height())));
    return place;
}

long long Overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

}  // namespace

QRect PlaceBesidePanel(const QRect& panel, QSize size, const QRect& screen) {
    // Right, below, left, above: the panel's readings stay in sight longest
    // when the trend covers its right-hand side.
    const std::array<QRect, 4> tries = {
        QRect(QPoint(panel.right() + 1 + kGap, panel.top()), size),
        QRect(QPoint(panel.left(), panel.bottom() + 1 + kGap), size),
        QRect(QPoint(panel.left() - kGap - size.width(), panel.top()), size),
        QRect(QPoint(panel.left(), panel.top() - kGap - size.height()), size),
    };
    QRect best;
    long long least = -1;
    for (const QRect& place : tries) {
        const QRect kept = KeptOn(place, screen);
        const long long covered = Overlap(kept, panel);
        if (least < 0 || covered < least) {
            best = kept;
            least = covered;
        }
    }
    return best;
}

void ShowBesidePanel(QWidget& window, const QWidget& surface) {
    // It belongs with the panel: the same icon in the task bar.
    window.setWindowIcon(surface.window()->windowIcon());
    // Shown first: only then has it a frame whose size can be placed.
    window.show();
    window.move(PlaceBesidePanel(surface.window()->frameGeometry(), window.frameGeometry().size(),
                                 surface.screen()->availableGeometry())
                    .topLeft());
    window.raise();
    window.activateWindow();
}

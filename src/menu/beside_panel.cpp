#include "menu/beside_panel.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "menu/tool_placement.h"

namespace {

QMargins FrameOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inside = window.geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

// frame: the tool's frame margins, or what they are taken to be until the
// window manager has framed it. size: the tool's size as it would be.
void Place(QWidget& tool, QWidget& panel, const QMargins& frame, QSize size) {
    const ToolPlacement placed =
        PlaceBesidePanel(panel.frameGeometry(), PanelKeys(panel), size.grownBy(frame),
                         tool.minimumSize().grownBy(frame), panel.screen()->availableGeometry());
    if (placed.panel.topLeft() != panel.frameGeometry().topLeft()) panel.move(placed.panel.topLeft());
    tool.resize(placed.tool.size().shrunkBy(frame));
    tool.move(placed.tool.topLeft());
}

// A frame is only known once the window manager has put one round the
// window, after it was shown: the first exposure brings it. The tool goes
// again by its own frame, and by where the panel is by then (a window
// manager places a new panel when it maps it).
class PlaceWhenFramed : public QObject {
public:
    PlaceWhenFramed(QWidget& tool, QWidget& panel, QSize size)
        : QObject(&tool), tool_(tool), panel_(&panel), size_(size) {
        tool.windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Expose || !tool_.windowHandle()->isExposed()) return false;
        tool_.windowHandle()->removeEventFilter(this);
        if (panel_) Place(tool_, *panel_, FrameOf(tool_), size_);
        deleteLater();
        return false;
    }

private:
    QWidget& tool_;
    QPointer<QWidget> panel_;
    QSize size_;  // as it would be, not as a placement by a frame assumed may have cut it
};

}  // namespace

std::vector<QRect> PanelKeys(const QWidget& panel) {
    const QRect frame = panel.frameGeometry();
    std::vector<QRect> keys{QRect(frame.topLeft(), QSize(frame.width(), FrameOf(panel).top()))};
    for (const QWidget* child : panel.findChildren<QWidget*>()) {
        if (!qobject_cast<const QAbstractButton*>(child) && !qobject_cast<const QLineEdit*>(child)) continue;
        if (child->isVisibleTo(&panel)) keys.emplace_back(child->mapToGlobal(QPoint(0, 0)), child->size());
    }
    return keys;
}

void ShowBesidePanel(QWidget& window, const QWidget& surface) {
    QWidget& panel = *surface.window();
    // It belongs with the panel: the same icon in the task bar.
    window.setWindowIcon(panel.windowIcon());
    const QSize size = window.size();
    if (window.isVisible()) {
        Place(window, panel, FrameOf(window), size);
    } else {
        // Until the window manager frames it, its frame is taken to be the panel's.
        Place(window, panel, FrameOf(panel), size);
        window.show();
        new PlaceWhenFramed(window, panel, size);
    }
    window.raise();
    window.activateWindow();
}

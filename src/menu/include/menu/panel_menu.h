// The context menu on the panel's surface, where the tools beyond the panel's
// own keys are found: the right mouse button opens it, each entry's shortcut
// works anywhere in the panel's window.
#pragma once

#include <functional>

#include <QKeySequence>
#include <QString>

class QAction;
class QWidget;

class PanelMenu {
public:
    explicit PanelMenu(QWidget* surface);
    // The entry lives as long as the surface.
    QAction* Add(const QString& text, const QKeySequence& shortcut, std::function<void()> handler);

private:
    QWidget* surface_;
};

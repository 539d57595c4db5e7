/*
 * Entries are QActions added to the surface, from which Qt builds the context menu in the order of
 * the Add calls.
 */
#include "menu/panel_menu.h"

#include <QAction>
#include <QWidget>

PanelMenu::PanelMenu(QWidget* surface) : surface_(surface) { surface_->setContextMenuPolicy(Qt::ActionsContextMenu); }

QAction* PanelMenu::Add(const QString& text, const QKeySequence& shortcut, std::function<void()> handler) {
    auto* action = new QAction(text, surface_);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    // The connection keeps the handler, so what it captures must outlive the surface.
    QObject::connect(action, &QAction::triggered, surface_, [handler = std::move(handler)] { handler(); });
    surface_->addAction(action);
    return action;
}

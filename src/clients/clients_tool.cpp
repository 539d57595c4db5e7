/*
 * Adds a menu entry that shows the clients window beside the panel; the window is created at the
 * first opening and reused after that.
 */
#include "clients/clients_tool.h"

#include <QKeySequence>
#include <QString>

#include "menu/beside_panel.h"
#include "menu/panel_menu.h"

ClientsTool::ClientsTool(PanelMenu& menu, QWidget* surface, scpi::ClientRegistry& clients)
    : surface_(surface), clients_(clients) {
    menu.Add(QStringLiteral("Clients…"), QKeySequence(), [this] { Open(); });
}

ClientsTool::~ClientsTool() = default;

void ClientsTool::Open() {
    if (!window_) window_ = std::make_unique<ClientsWindow>(clients_);
    ShowBesidePanel(*window_, *surface_);
}

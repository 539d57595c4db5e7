// The "Clients…" entry on the panel's menu and the window it opens beside the
// panel, for a run that serves network clients.
#pragma once

#include <memory>

#include "clients/clients_window.h"

class PanelMenu;
class QWidget;
namespace scpi {
class ClientRegistry;
}

class ClientsTool {
public:
    ClientsTool(PanelMenu& menu, QWidget* surface, scpi::ClientRegistry& clients);
    ~ClientsTool();

    void Open();

private:
    QWidget* surface_;
    scpi::ClientRegistry& clients_;
    std::unique_ptr<ClientsWindow> window_;
};

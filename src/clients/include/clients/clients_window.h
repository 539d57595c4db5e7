// The network clients connected to the instrument, as a window: each one's
// protocol, address, since when, commands and whether it holds the lock; the
// selected one can be disconnected. It follows the list as it changes.
#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>

#include "scpi/client_registry.h"

class QLabel;
class QPushButton;
class QTableWidget;

class ClientsWindow : public QWidget {
public:
    explicit ClientsWindow(scpi::ClientRegistry& clients, QWidget* parent = nullptr);
    ~ClientsWindow() override;

private:
    void Refresh();
    std::optional<std::uint64_t> Selected() const;
    void Disconnect();

    scpi::ClientRegistry& clients_;
    scpi::ClientRegistry::Subscription subscription_;
    QTableWidget* table_;
    QLabel* count_;
    QPushButton* disconnect_;
    // Commands are counted as they come: the window is drawn again once a turn of the loop.
    bool refreshing_ = false;
};

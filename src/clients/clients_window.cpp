/*
 * Shows the registry's clients in a table and lets the user disconnect the selected one. A change
 * in the registry does not redraw the table at once but schedules a Refresh, which rebuilds the
 * rows from a new list. Each cell carries its client's number, so Selected can read the choice
 * back from the table and Refresh can restore it. Disconnect only asks the registry and leaves the
 * table alone; the row goes with a later Refresh.
 */
#include "clients/clients_window.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <chrono>

#include "version/identity.h"

namespace {

// The values serve as column indices, so their order has to match kHeaders and the texts array in
// Refresh.
enum Column { kProtocol, kAddress, kSince, kCommands, kLock };
const std::array<QString, 5> kHeaders = {QStringLiteral("Protocol"), QStringLiteral("Address"), QStringLiteral("Since"),
                                         QStringLiteral("Commands"), QStringLiteral("Lock")};
// Where the row keeps which client it shows.
constexpr int kClientRole = Qt::UserRole;

QDateTime Local(std::chrono::system_clock::time_point when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}

QString CountText(std::size_t count) {
    const QString most = QStringLiteral(" (at most %1)").arg(scpi::ClientRegistry::kMaxClients);
    if (count == 0) return QStringLiteral("No client is connected") + most;
    if (count == 1) return QStringLiteral("1 client is connected") + most;
    return QStringLiteral("%1 clients are connected").arg(count) + most;
}

}  // namespace

ClientsWindow::ClientsWindow(scpi::ClientRegistry& clients, QWidget* parent)
    : QWidget(parent, Qt::Window),
      clients_(clients),
      table_(new QTableWidget(0, static_cast<int>(kHeaders.size()))),
      count_(new QLabel),
      disconnect_(new QPushButton(QStringLiteral("Disconnect"))) {
    setWindowTitle(QString::fromLatin1(kProduct) + QStringLiteral(" - Clients"));
    table_->setObjectName(QStringLiteral("clients"));
    table_->setHorizontalHeaderLabels(QStringList(kHeaders.begin(), kHeaders.end()));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // This call sets the mode of all columns, so it has to come before the one that lets the
    // address column take the width left over.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(kAddress, QHeaderView::Stretch);
    count_->setObjectName(QStringLiteral("count"));
    disconnect_->setObjectName(QStringLiteral("disconnect"));
    disconnect_->setEnabled(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(count_, 1);
    bottom->addWidget(disconnect_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(bottom);
    // Room for a few clients with an IPv4 address and port.
    resize(460, 240);

    connect(table_, &QTableWidget::itemSelectionChanged, this,
            [this] { disconnect_->setEnabled(Selected().has_value()); });
    connect(disconnect_, &QPushButton::clicked, this, [this] { Disconnect(); });
    // The first change sets refreshing_ and posts a zero timer; further ones return until Refresh
    // has run, so a burst of commands costs one redraw. The window is the timer's context, so a
    // timer still pending when the window is destroyed does not call into it.
    subscription_ = clients_.OnChange([this] {
        if (refreshing_) return;
        refreshing_ = true;
        QTimer::singleShot(0, this, [this] { Refresh(); });
    });
    // Fills in the clients that connected before the window was opened.
    Refresh();
}

// The registry's callback holds this, so it has to be withdrawn before the window goes.
ClientsWindow::~ClientsWindow() { clients_.Unsubscribe(subscription_); }

void ClientsWindow::Refresh() {
    // Cleared before the list is read, so that a change reported from here on posts another
    // refresh and is not lost.
    refreshing_ = false;
    // The selection lives only in the table's items, so it is read before the rows are touched.
    const std::optional<std::uint64_t> selected = Selected();
    const std::vector<scpi::ClientInfo> list = clients_.List();
    // A selection is of rows: it follows its client, not the row it was on.
    table_->clearSelection();
    table_->setRowCount(static_cast<int>(list.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const scpi::ClientInfo& client = list[static_cast<std::size_t>(row)];
        const QDateTime since = Local(client.since);
        const std::array<QString, 5> texts = {
            QString::fromLatin1(scpi::ProtocolName(client.protocol).data(),
                                static_cast<qsizetype>(scpi::ProtocolName(client.protocol).size())),
            QString::fromStdString(client.address), since.toString(QStringLiteral("HH:mm:ss")),
            QString::number(client.commands), client.holdsLock ? QStringLiteral("held") : QString()};
        for (int column = 0; column < static_cast<int>(texts.size()); ++column) {
            // The table takes ownership of the item in setItem and deletes the one that was in the
            // cell.
            auto* item = new QTableWidgetItem(texts[static_cast<std::size_t>(column)]);
            item->setData(kClientRole, QVariant::fromValue<qulonglong>(client.origin.client));
            // The cell shows only the time of day; the tooltip adds the date, for a client that
            // has been connected overnight.
            if (column == kSince) item->setToolTip(since.toString(Qt::ISODate));
            if (column == kCommands) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(row, column, item);
        }
        // An empty optional equals no number, so with nothing selected before, no row is selected
        // now. If the selected client has left, the selection stays empty.
        if (selected == client.origin.client) table_->selectRow(row);
    }
    count_->setText(CountText(list.size()));
    disconnect_->setEnabled(Selected().has_value());
}

std::optional<std::uint64_t> ClientsWindow::Selected() const {
    // Selecting a row selects its cells, and they all carry the same client number, so the first
    // one will do.
    const QList<QTableWidgetItem*> items = table_->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    return items.front()->data(kClientRole).toULongLong();
}

void ClientsWindow::Disconnect() {
    const std::optional<std::uint64_t> selected = Selected();
    // The registry gets the client's number, not its row, which may be out of date while a refresh
    // is pending.
    if (selected) clients_.Disconnect({supply::OriginKind::NetworkClient, *selected});
}

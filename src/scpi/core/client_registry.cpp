/*
 * Keeps the list of connected network clients and the one lock that a client among them may hold.
 * Join hands out an origin, and the other calls find the client again by the number in it. The
 * lock is stored as that number in holder_, so it has to be cleared when its client leaves.
 * Changes to the list, the command counts or the lock are told to the OnChange observers; a freed
 * lock is told to the OnLockFreed observers first.
 */
#include "scpi/client_registry.h"

#include <algorithm>

namespace scpi {
namespace {

bool IsClient(const supply::Origin& origin, std::uint64_t client) {
    return origin.kind == supply::OriginKind::NetworkClient && origin.client == client;
}

// One body for both the const and the plain Find. The pointer is good only until entries_ next
// changes.
template <typename Entries>
auto FindIn(Entries& entries, const supply::Origin& origin) -> decltype(entries.data()) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const auto& entry) { return IsClient(origin, entry.info.origin.client); });
    return found == entries.end() ? nullptr : &*found;
}

}  // namespace

std::string_view ProtocolName(Protocol protocol) { return protocol == Protocol::kSocket ? "SOCKET" : "VXI11"; }

std::optional<supply::Origin> ClientRegistry::Join(Protocol protocol, std::string address,
                                                   std::function<void()> disconnect) {
    if (Full()) return std::nullopt;
    // The number only counts up and is not given back on Leave, so the origin of a client that
    // left does not match a later one.
    const supply::Origin origin{supply::OriginKind::NetworkClient, ++joined_};
    entries_.push_back(
        {{origin, protocol, std::move(address), std::chrono::system_clock::now()}, std::move(disconnect)});
    Notify(changed_);
    return origin;
}

void ClientRegistry::Leave(const supply::Origin& origin) {
    const auto gone = std::remove_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& entry) { return IsClient(origin, entry.info.origin.client); });
    if (gone == entries_.end()) return;
    entries_.erase(gone, entries_.end());
    // The entry is gone before anyone is told. FreeLock notifies the change observers itself, so
    // returning here spares them a second call.
    if (holder_ && IsClient(origin, *holder_)) return FreeLock();
    Notify(changed_);
}

void ClientRegistry::CountCommand(const supply::Origin& origin) {
    Entry* entry = Find(origin);
    if (!entry) return;
    ++entry->info.commands;
    Notify(changed_);
}

bool ClientRegistry::Disconnect(const supply::Origin& origin) {
    const Entry* entry = Find(origin);
    if (!entry) return false;
    // The server's close has it leave, and the entry with it.
    const std::function<void()> disconnect = entry->disconnect;
    // A copy is called because the entry that owns the original can be erased while it runs.
    if (disconnect) disconnect();
    return true;
}

std::vector<ClientInfo> ClientRegistry::List() const {
    std::vector<ClientInfo> list;
    for (const Entry& entry : entries_) {
        list.push_back(entry.info);
        // With no holder the empty optional equals no number, so every client gets false.
        list.back().holdsLock = holder_ == entry.info.origin.client;
    }
    return list;
}

bool ClientRegistry::RequestLock(const supply::Origin& origin) {
    if (!Find(origin)) return false;
    // The holder may ask again and gets true, without a notification since nothing changed.
    if (holder_) return IsClient(origin, *holder_);
    holder_ = origin.client;
    Notify(changed_);
    return true;
}

void ClientRegistry::ReleaseLock(const supply::Origin& origin) {
    if (holder_ && IsClient(origin, *holder_)) FreeLock();
}

std::optional<std::string> ClientRegistry::Holder() const {
    if (!holder_) return std::nullopt;
    // The entry is there whenever holder_ is set: RequestLock takes only listed clients, and Leave
    // frees the lock along with the entry.
    const Entry* entry = Find({supply::OriginKind::NetworkClient, *holder_});
    return std::string(ProtocolName(entry->info.protocol)) + " " + entry->info.address;
}

bool ClientRegistry::LockedOut(const supply::Origin& origin) const {
    // Only network clients can be locked out; an origin of another kind passes whoever holds the
    // lock.
    return holder_ && origin.kind == supply::OriginKind::NetworkClient && origin.client != *holder_;
}

ClientRegistry::Subscription ClientRegistry::OnChange(std::function<void()> observer) {
    // Both lists draw on one counter, so a subscription number is unique across them and
    // Unsubscribe can search both.
    changed_.emplace_back(++subscriptions_, std::move(observer));
    return subscriptions_;
}

ClientRegistry::Subscription ClientRegistry::OnLockFreed(std::function<void()> observer) {
    freed_.emplace_back(++subscriptions_, std::move(observer));
    return subscriptions_;
}

void ClientRegistry::Unsubscribe(Subscription subscription) {
    for (Observers* observers : {&changed_, &freed_}) {
        std::erase_if(*observers, [&](const auto& observer) { return observer.first == subscription; });
    }
}

ClientRegistry::Entry* ClientRegistry::Find(const supply::Origin& origin) { return FindIn(entries_, origin); }

const ClientRegistry::Entry* ClientRegistry::Find(const supply::Origin& origin) const {
    return FindIn(entries_, origin);
}

void ClientRegistry::FreeLock() {
    // Cleared before the observers run, so that they find the lock free and can request it.
    holder_.reset();
    Notify(freed_);
    Notify(changed_);
}

void ClientRegistry::Notify(const Observers& live) {
    // Observers may subscribe or unsubscribe while being called, which would upset a loop over the
    // live list. The copy fixes who is called in this round, and the check against the live list
    // skips one removed meanwhile. One added meanwhile waits for the next round.
    const Observers observers = live;
    for (const auto& [subscription, observer] : observers) {
        const bool still =
            std::any_of(live.begin(), live.end(), [&](const auto& o) { return o.first == subscription; });
        if (still) observer();
    }
}

}  // namespace scpi

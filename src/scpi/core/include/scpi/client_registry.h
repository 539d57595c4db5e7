// The network clients connected to the instrument, over every protocol, and
// the one lock that lets one of them control the supply alone. Plain C++:
// nothing here waits or times out; the servers do that on their own loops.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "supply/origin.h"

namespace scpi {

enum class Protocol { kSocket, kVxi11 };

// As the lock's owner text and the clients' list name it.
std::string_view ProtocolName(Protocol protocol);

struct ClientInfo {
    supply::Origin origin;
    Protocol protocol = Protocol::kSocket;
    std::string address;
    std::chrono::system_clock::time_point since;
    std::uint64_t commands = 0;
    bool holdsLock = false;
};

class ClientRegistry {
public:
    static constexpr std::size_t kMaxClients = 8;
    using Subscription = std::uint64_t;

    // An origin no other client has had, or nullopt when kMaxClients are in.
    // address: a.b.c.d:port for a socket, a.b.c.d for VXI-11; disconnect ends
    // the client on its server's side, which then has it leave.
    std::optional<supply::Origin> Join(Protocol protocol, std::string address, std::function<void()> disconnect);
    // Its lock goes with it.
    void Leave(const supply::Origin& origin);
    void CountCommand(const supply::Origin& origin);
    // False when no such client is in.
    bool Disconnect(const supply::Origin& origin);
    std::vector<ClientInfo> List() const;
    std::size_t Size() const { return entries_.size(); }
    bool Full() const { return entries_.size() >= kMaxClients; }

    // Granted when the lock is free or already the client's.
    bool RequestLock(const supply::Origin& origin);
    // Only the holder frees it.
    void ReleaseLock(const supply::Origin& origin);
    bool Locked() const { return holder_.has_value(); }
    // "<protocol> <address>" of the lock's holder, if one holds it.
    std::optional<std::string> Holder() const;
    // The holder, or "NONE", as SYST:LOCK:OWN? answers.
    std::string LockOwner() const { return Holder().value_or("NONE"); }
    // Another network client holds the lock; the panel and the sequences never are.
    bool LockedOut(const supply::Origin& origin) const;

    // Called after every join, leave, command counted and lock change.
    Subscription OnChange(std::function<void()> observer);
    // Called when the lock becomes free.
    Subscription OnLockFreed(std::function<void()> observer);
    void Unsubscribe(Subscription subscription);

private:
    struct Entry {
        ClientInfo info;
        std::function<void()> disconnect;
    };
    using Observers = std::vector<std::pair<Subscription, std::function<void()>>>;

    Entry* Find(const supply::Origin& origin);
    const Entry* Find(const supply::Origin& origin) const;
    void FreeLock();
    // An observer may subscribe, unsubscribe or disconnect a client.
    static void Notify(const Observers& live);

    std::vector<Entry> entries_;
    std::optional<std::uint64_t> holder_;  // the holder's client number
    std::uint64_t joined_ = 0;
    Subscription subscriptions_ = 0;
    Observers changed_;
    Observers freed_;
};

}  // namespace scpi

/*
 * Keeps a set of DNS-SD records published through Avahi for as long as one object lives. Avahi's
 * callbacks drive it: client states decide when records are registered, withdrawn or dropped, and
 * group states tell of success or a name clash. Register rebuilds the whole entry group each time,
 * so a first start, a returning daemon and a new name take the same path. name_ outlives groups
 * and clients, so an alternative name, once taken, is kept.
 */
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

#include <string>

#include "diagnostics/diagnose.h"
#include "network/qt_avahi_poll.h"
#include "network/qt_network_tools.h"
#include "network/service_records.h"

namespace network {

namespace {

class AvahiAnnouncing : public Announcing {
public:
    explicit AvahiAnnouncing(const Announcement& what) : what_(what) { Connect(); }

    ~AvahiAnnouncing() override {
        // Freeing the client frees its group.
        if (client_) avahi_client_free(client_);
    }

private:
    void Connect() {
        int error = 0;
        // Without a daemon the client waits for one rather than failing.
        client_ = avahi_client_new(QtAvahiPoll(), AVAHI_CLIENT_NO_FAIL, &AvahiAnnouncing::ClientChanged, this, &error);
        if (!client_) Diagnose("not announced on the network: " + std::string(avahi_strerror(error)));
    }

    // Avahi takes plain functions; self is the object handed over when the client was made.
    static void ClientChanged(AvahiClient* client, AvahiClientState state, void* self) {
        static_cast<AvahiAnnouncing*>(self)->OnClient(client, state);
    }

    static void GroupChanged(AvahiEntryGroup*, AvahiEntryGroupState state, void* self) {
        static_cast<AvahiAnnouncing*>(self)->OnGroup(state);
    }

    // Uses the client it is given, not client_: avahi_client_new makes its first call here before
    // it returns, when client_ is not yet set to the new client.
    void OnClient(AvahiClient* client, AvahiClientState state) {
        switch (state) {
            case AVAHI_CLIENT_S_RUNNING:
                // Also after the daemon came back: its groups went with the old one.
                Register(client);
                break;
            // The reset withdraws the records but keeps the group; Register replaces it when the
            // client runs again.
            case AVAHI_CLIENT_S_COLLISION:
            case AVAHI_CLIENT_S_REGISTERING:
                // The host's name changes: the records go up again once it runs.
                if (group_) avahi_entry_group_reset(group_);
                break;
            case AVAHI_CLIENT_CONNECTING:
                if (!toldWaiting_)
                    Diagnose("not announced on the network: no Avahi daemon runs; announced once one starts");
                toldWaiting_ = true;
                // A group belongs to a daemon connection, and there is none now; Register makes a
                // new one later.
                DropGroup();
                break;
            case AVAHI_CLIENT_FAILURE:
                group_ = nullptr;  // the client's, and going with it
                if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED) {
                    // The daemon went: a new client waits for it to come back.
                    Diagnose("not announced on the network: the Avahi daemon went; announced again once it is back");
                    // The new client reports that it is connecting, which would otherwise tell of
                    // the missing daemon a second time.
                    toldWaiting_ = true;
                    // client must not be used after this. Connect overwrites client_, with null if
                    // it fails, so the destructor does not free the old one again.
                    avahi_client_free(client);
                    Connect();
                } else {
                    Diagnose("not announced on the network: " +
                             std::string(avahi_strerror(avahi_client_errno(client))));
                }
                break;
        }
    }

    // A commit only hands the records over; whether they stand is told here later, from the event
    // loop.
    void OnGroup(AvahiEntryGroupState state) {
        if (state == AVAHI_ENTRY_GROUP_COLLISION) {
            TakeAlternativeName();
            // The client is fetched before Register runs, because Register frees group_.
            Register(avahi_entry_group_get_client(group_));
        } else if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
            Diagnose("announced on the network as \"" + name_ + "\"");
        } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
            Diagnose("not announced on the network: " +
                     std::string(avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group_)))));
        }
    }

    void TakeAlternativeName() {
        // Avahi counts up: "Name" becomes "Name #2", then "Name #3". The new string is Avahi's
        // allocation and goes back through avahi_free once copied.
        char* other = avahi_alternative_service_name(name_.c_str());
        Diagnose("the name \"" + name_ + "\" is taken on the network; announcing as \"" + other + "\"");
        name_ = other;
        avahi_free(other);
    }

    void DropGroup() {
        if (group_) avahi_entry_group_free(group_);
        group_ = nullptr;
    }

    void Register(AvahiClient* client) {
        // Made here and not in the constructor, because the host name is known only once the
        // client runs. A name already set stays, including an alternative one.
        if (name_.empty()) name_ = ServiceName(avahi_client_get_host_name(client), what_.portName);
        DropGroup();
        group_ = avahi_entry_group_new(client, &AvahiAnnouncing::GroupChanged, this);
        if (!group_) {
            Diagnose("not announced on the network: " + std::string(avahi_strerror(avahi_client_errno(client))));
            return;
        }
        for (const ServiceRecord& record : ServiceRecords(what_)) {
            AvahiStringList* txt = nullptr;
            for (const std::string& entry : record.txt) txt = avahi_string_list_add(txt, entry.c_str());
            // The list is built backwards; its order is what browsers show.
            txt = avahi_string_list_reverse(txt);
            // Offered on all interfaces and over both IP versions; the two nulls leave the domain
            // and host name to Avahi's defaults.
            const int added = avahi_entry_group_add_service_strlst(
                group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name_.c_str(), record.type.c_str(),
                nullptr, nullptr, record.port, txt);
            // Freed before the result is looked at, so that no early return below leaks the list.
            avahi_string_list_free(txt);
            if (added == AVAHI_ERR_COLLISION) {
                // Taken by a service of this machine.
                TakeAlternativeName();
                // Starts over with a new group, since all records share one name and those already
                // added carry the old one. The return is needed: group_ is no longer the group
                // this loop was filling.
                Register(client);
                return;
            }
            if (added < 0) {
                Diagnose("not announced on the network: " + std::string(avahi_strerror(added)));
                return;
            }
        }
        // Nothing is announced before the commit, so an early return above leaves no partial set
        // on the network.
        if (const int committed = avahi_entry_group_commit(group_); committed < 0)
            Diagnose("not announced on the network: " + std::string(avahi_strerror(committed)));
    }

    Announcement what_;
    std::string name_;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    bool toldWaiting_ = false;
};

}  // namespace

std::unique_ptr<Announcing> Announce(const Announcement& what) { return std::make_unique<AvahiAnnouncing>(what); }

}  // namespace network

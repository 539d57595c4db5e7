// Avahi's client driven from the Qt event loop: its sockets watched by
// QSocketNotifier, its timeouts run by QTimer, so that nothing blocks and no
// thread of its own is needed.
#pragma once

#include <avahi-common/watch.h>

namespace network {

// The poll for avahi_client_new; the same for all clients, valid while the
// program runs.
const AvahiPoll* QtAvahiPoll();

}  // namespace network

/*
 * Implements Avahi's poll interface with Qt objects: a watch becomes three socket notifiers, a
 * timeout a single-shot timer. Avahi makes, updates and frees them through the table QtAvahiPoll
 * returns, and Qt's signals call Avahi back from the event loop. The connected lambdas hold plain
 * pointers to the watch or timeout, so its Qt objects must be stopped before it is deleted.
 */
#include "network/qt_avahi_poll.h"

#include <avahi-common/timeval.h>

#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <memory>

struct AvahiWatch {
    int fd;
    AvahiWatchCallback callback;
    void* userdata;
    AvahiWatchEvent happened = static_cast<AvahiWatchEvent>(0);
    // In, out, error, in AvahiWatchEvent's order.
    std::array<std::unique_ptr<QSocketNotifier>, 3> notifiers;
};

struct AvahiTimeout {
    AvahiTimeoutCallback callback;
    void* userdata;
    std::unique_ptr<QTimer> timer;
};

namespace {

// Entry i describes notifiers[i] of each watch, so the order here must match the one there.
constexpr std::array<std::pair<QSocketNotifier::Type, AvahiWatchEvent>, 3> kNotifierEvents{{
    {QSocketNotifier::Read, AVAHI_WATCH_IN},
    {QSocketNotifier::Write, AVAHI_WATCH_OUT},
    {QSocketNotifier::Exception, AVAHI_WATCH_ERR},
}};

// A callback may free what called it: a notifier or timer then goes later,
// from the loop, never inside its own signal.
void Retire(std::unique_ptr<QSocketNotifier>& notifier) {
    // Disabled at once, so that no signal reaches the watch deleted right after; ownership then
    // passes to Qt's deferred deletion.
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
}

void Retire(std::unique_ptr<QTimer>& timer) {
    timer->stop();
    timer.release()->deleteLater();
}

void WatchUpdate(AvahiWatch* watch, AvahiWatchEvent events) {
    // Sets all three each time: in and out together enable notifiers 0 and 1 and disable 2.
    for (std::size_t i = 0; i < kNotifierEvents.size(); ++i)
        watch->notifiers[i]->setEnabled((events & kNotifierEvents[i].second) != 0);
}

AvahiWatch* WatchNew(const AvahiPoll*, int fd, AvahiWatchEvent events, AvahiWatchCallback callback, void* userdata) {
    auto* watch = new AvahiWatch{fd, callback, userdata, static_cast<AvahiWatchEvent>(0), {}};
    for (std::size_t i = 0; i < kNotifierEvents.size(); ++i) {
        const auto [type, event] = kNotifierEvents[i];
        watch->notifiers[i] = std::make_unique<QSocketNotifier>(fd, type);
        QObject::connect(watch->notifiers[i].get(), &QSocketNotifier::activated, [watch, event] {
            // Stored before the call, since the callback may ask for it through WatchGetEvents.
            // Nothing may touch watch after the callback, which may have freed it.
            watch->happened = event;
            watch->callback(watch, watch->fd, event, watch->userdata);
        });
    }
    // A new notifier starts enabled, so this turns off those not asked for.
    WatchUpdate(watch, events);
    return watch;
}

AvahiWatchEvent WatchGetEvents(AvahiWatch* watch) { return watch->happened; }

void WatchFree(AvahiWatch* watch) {
    for (auto& notifier : watch->notifiers) Retire(notifier);
    delete watch;
}

void TimeoutUpdate(AvahiTimeout* timeout, const struct timeval* when) {
    // No time means switched off, not freed: a later update can start the timer again.
    if (!when) {
        timeout->timer->stop();
        return;
    }
    // avahi_age is how long ago when was: negative for a time to come.
    const AvahiUsec ahead = -avahi_age(when);
    // Rounded up to whole milliseconds: 1500 microseconds give 2, and 1 gives 1 rather than 0. A
    // time already past gives 0 and runs on the loop's next turn.
    timeout->timer->start(ahead > 0 ? static_cast<int>((ahead + 999) / 1000) : 0);
}

AvahiTimeout* TimeoutNew(const AvahiPoll*, const struct timeval* when, AvahiTimeoutCallback callback, void* userdata) {
    auto* timeout = new AvahiTimeout{callback, userdata, std::make_unique<QTimer>()};
    // A timeout runs once and then rests until Avahi updates it.
    timeout->timer->setSingleShot(true);
    QObject::connect(timeout->timer.get(), &QTimer::timeout,
                     [timeout] { timeout->callback(timeout, timeout->userdata); });
    TimeoutUpdate(timeout, when);
    return timeout;
}

void TimeoutFree(AvahiTimeout* timeout) {
    Retire(timeout->timer);
    delete timeout;
}

}  // namespace

namespace network {

const AvahiPoll* QtAvahiPoll() {
    static const AvahiPoll poll{nullptr,   WatchNew,   WatchUpdate,   WatchGetEvents,
                                WatchFree, TimeoutNew, TimeoutUpdate, TimeoutFree};
    return &poll;
}

}  // namespace network

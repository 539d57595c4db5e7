/*
 * Filters the application's whole event stream until a top-level window is first exposed, prints
 * the monotonic time, runs the caller's callback if there is one, then removes and deletes the
 * filter.
 */
#include "first_shown.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <cstdio>

#include "pty_tap.h"

namespace {

class FirstShownFilter : public QObject {
public:
    explicit FirstShownFilter(std::function<void()> then) : then_(std::move(then)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType()) {
            auto* window = static_cast<QWindow*>(watched);
            if (window->isTopLevel() && window->isExposed()) {
                std::printf("shown %lld\n", static_cast<long long>(MonotonicNs()));
                // Flushed before the callback, which may be _exit, and that discards unwritten
                // stdio buffers.
                std::fflush(stdout);
                QCoreApplication::instance()->removeEventFilter(this);
                if (then_) then_();
                // Deferred, because the base class call below still uses this object.
                deleteLater();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> then_;
};

}  // namespace

void ExitWhenShown() {
    WatchFirstShown([] { _exit(0); });
}

void WatchFirstShown(std::function<void()> then) {
    QCoreApplication::instance()->installEventFilter(new FirstShownFilter(std::move(then)));
}

#include "signals/close_on_signals.h"

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Made once and kept until the process ends, as the handlers are: a signal
// that comes while the program is already ending must find both, or its
// default action would end the program with another status than 1.
int wakeFds[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Nothing to do if the socket is full: a close is pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[0], &byte, 1);
}

// A modal loop would hold the close back until the user answered it.
void EndModalDialogs() {
    // A run without widgets has no dialog to end.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (!dialog->isVisible()) break;
        dialog->reject();
    }
}

void Drain() {
    char byte;
    while (::read(wakeFds[1], &byte, 1) > 0) {
    }
}

}  // namespace

CloseOnSignals::CloseOnSignals(std::function<void()> close) : close_(std::move(close)) {
    if (wakeFds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0) return;
    // What came after an earlier panel's end is not for this one.
    Drain();
    notifier_ = std::make_unique<QSocketNotifier>(wakeFds[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        Drain();
        EndModalDialogs();
        close_();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

// The handlers stay: the close they ask for is under way.
CloseOnSignals::~CloseOnSignals() = default;

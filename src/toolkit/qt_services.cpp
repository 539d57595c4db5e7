#include "toolkit/qt_services.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>

#include "toolkit/toolkit.h"

bool QtToolkitServices::PumpMessages(int waitMs) {
    if (quit_) return true;
    if (waitMs == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else if (waitMs < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else {
        // Any event ends the wait; the single-shot timer bounds it.
        QTimer bound;
        bound.setSingleShot(true);
        bound.start(waitMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return quit_;
}

void QtToolkitServices::PostQuitMessage() {
    quit_ = true;
    // Wake a pump that is waiting for events.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

void QtToolkitServices::Post(std::function<void()> work) {
    posted_.push_back(std::move(work));
    QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { RunPosted(); }, Qt::QueuedConnection);
}

void QtToolkitServices::RunPosted() {
    if (posted_.empty()) return;
    auto work = std::move(posted_.front());
    posted_.pop_front();
    work();
}

namespace {

// A window's timer, and whether its tick is already waiting in the queue.
class WindowTimer : public QTimer {
public:
    using QTimer::QTimer;
    bool tickQueued = false;
};

}  // namespace

bool QtToolkitServices::SetTimer(TWindow& window, unsigned id, unsigned elapseMs) {
    QWidget* w = window.GetHandle();
    if (!w) return false;
    KillTimer(window, id);
    auto* timer = new WindowTimer(w);
    TWindow* target = &window;
    // The tick is queued like any other message, so it also reaches a handler
    // that waits with the pump running (a send, a box); a timer never has more
    // than one tick waiting.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, target, id] {
        if (timer->tickQueued) return;
        timer->tickQueued = true;
        QMetaObject::invokeMethod(
            timer,
            [timer, target, id] {
                timer->tickQueued = false;
                target->EvTimer(id);
            },
            Qt::QueuedConnection);
    });
    timer->start(static_cast<int>(elapseMs));
    timers_[{&window, id}] = timer;
    return true;
}

void QtToolkitServices::KillTimer(TWindow& window, unsigned id) {
    auto it = timers_.find({&window, id});
    if (it == timers_.end()) return;
    delete it->second.data();
    timers_.erase(it);
}

void QtToolkitServices::KillTimers(TWindow& window) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->first.first == &window) {
            delete it->second.data();
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

int QtToolkitServices::MessageBox(TWindow* owner, const std::string& text, const std::string& caption,
                                  unsigned style) {
    // Once the quit request is out, a modal loop would end at once: the box
    // is not shown.
    if (quit_) return IDOK;
    QMessageBox box(owner ? owner->GetHandle() : nullptr);
    box.setIcon((style & 0xF0) == MB_ICONEXCLAMATION ? QMessageBox::Warning : QMessageBox::NoIcon);
    box.setWindowTitle(QString::fromLatin1(caption));
    box.setText(QString::fromLatin1(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

int QtToolkitServices::RunModal(TDialog& dialog) {
    if (auto* d = qobject_cast<QDialog*>(dialog.GetHandle())) d->exec();
    return dialog.ModalResult();
}

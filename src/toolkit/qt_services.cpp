#include "toolkit/qt_services.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QThread>

#include "toolkit/toolkit.h"
#include "toolkit/window_placement.h"

namespace owl {

bool QtToolkitServices::PumpMessages(int waitMs) {
    if (quit_) return true;
    const int outerLevel = pumpLevel_;
    pumpLevel_ = QThread::currentThread()->loopLevel();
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
    pumpLevel_ = outerLevel;
    RunDueTicks();
    return quit_;
}

void QtToolkitServices::PostQuitMessage() {
    quit_ = true;
    // Wake a pump that is waiting for events.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

void QtToolkitServices::Post(std::function<void()> work) {
    posted_.push_back(std::move(work));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this] { RunPosted(); }, Qt::QueuedConnection);
}

void QtToolkitServices::RunPosted() {
    if (posted_.empty()) return;
    auto work = std::move(posted_.front());
    posted_.pop_front();
    work();
}

namespace {

// A window's timer, and whether its tick is already waiting to be run.
class WindowTimer : public QTimer {
public:
    WindowTimer(QWidget* parent, TWindow* target, unsigned id) : QTimer(parent), target_(target), id_(id) {}
    bool tickQueued = false;

    void Tick() {
        tickQueued = false;
        target_->EvTimer(id_);
    }

    // Through the event queue, which any loop serves, a modal one included.
    void QueueTick() {
        QMetaObject::invokeMethod(
            this, [this] { Tick(); }, Qt::QueuedConnection);
    }

private:
    TWindow* target_;
    unsigned id_;
};

}  // namespace

void QtToolkitServices::QueueParkedTicks() {
    while (!dueTicks_.empty()) {
        QPointer<QTimer> timer = dueTicks_.front();
        dueTicks_.pop_front();
        if (timer) static_cast<WindowTimer*>(timer.data())->QueueTick();
    }
}

void QtToolkitServices::RunDueTicks() {
    while (!dueTicks_.empty()) {
        QPointer<QTimer> timer = dueTicks_.front();
        dueTicks_.pop_front();
        if (!timer) continue;
        auto* due = static_cast<WindowTimer*>(timer.data());
        // Nothing runs once the quit request is out; a loop still running
        // gets the tick as before.
        if (quit_)
            due->QueueTick();
        else
            due->Tick();
    }
}

bool QtToolkitServices::SetTimer(TWindow& window, unsigned id, unsigned elapseMs) {
    QWidget* w = window.GetHandle();
    if (!w) return false;
    KillTimer(window, id);
    auto* timer = new WindowTimer(w, &window, id);
    // The tick reaches a handler that waits with the pump running (a send, a
    // box) like any other message; a timer never has more than one tick
    // waiting. When the loop is the pump's own, the pump runs the tick as soon
    // as it returns, which saves waking the loop to post it.
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
        const bool pumpsLoop = pumpLevel_ == QThread::currentThread()->loopLevel();
        if (timer->tickQueued) {
            // A loop that no pump serves (a menu, a file dialog) was opened
            // in the pass that parked the tick: only the queue reaches it.
            if (!pumpsLoop) QueueParkedTicks();
            return;
        }
        timer->tickQueued = true;
        if (pumpsLoop)
            dueTicks_.emplace_back(timer);
        else
            timer->QueueTick();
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

namespace {

// A box over its owner, wide enough for its caption.
class CentredBox : public QMessageBox {
public:
    explicit CentredBox(QWidget* owner) : QMessageBox(owner) {}

protected:
    void showEvent(QShowEvent* event) override {
        // The box sizes itself to its text here: a strut across its grid makes
        // room for the caption, and the size is known before it is placed.
        if (auto* grid = qobject_cast<QGridLayout*>(layout()); grid && !strut_) {
            strut_ = new QSpacerItem(CaptionWidth(windowTitle()), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
            grid->addItem(strut_, grid->rowCount(), 0, 1, grid->columnCount());
        }
        QMessageBox::showEvent(event);
        CentreOnOwner(*this, parentWidget());
    }

private:
    QSpacerItem* strut_ = nullptr;
};

}  // namespace

int QtToolkitServices::MessageBox(TWindow* owner, const std::string& text, const std::string& caption, unsigned style) {
    // Once the quit request is out, a modal loop would end at once: the box
    // is not shown.
    if (quit_) return IDOK;
    QueueParkedTicks();
    CentredBox box(owner ? owner->GetHandle() : nullptr);
    box.setIcon((style & 0xF0) == MB_ICONEXCLAMATION ? QMessageBox::Warning : QMessageBox::NoIcon);
    box.setWindowTitle(QString::fromLatin1(caption));
    box.setText(QString::fromLatin1(text));
    box.setStandardButtons(QMessageBox::Ok);
    openBoxes_.push_back({&box, text, caption});
    box.exec();
    openBoxes_.pop_back();
    return IDOK;
}

void QtToolkitServices::CloseMessageBoxes(const std::string& text, const std::string& caption) {
    for (const OpenBox& open : openBoxes_)
        if (open.text == text && open.caption == caption) open.box->done(QMessageBox::Ok);
}

int QtToolkitServices::RunModal(TDialog& dialog) {
    if (auto* d = qobject_cast<QDialog*>(dialog.GetHandle())) {
        QueueParkedTicks();
        d->exec();
    }
    return dialog.ModalResult();
}

}  // namespace owl

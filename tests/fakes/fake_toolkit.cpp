/*
 * Stands in for the toolkit services from construction to destruction, running everything on the
 * caller's stack. Posted work and scripted messages share one queue, which the pump empties from
 * the front. Timers never fire by themselves; the test fires them. A box lasts as long as its
 * whileBoxOpen callback.
 */
#include "fakes/fake_toolkit.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace owl;

FakeToolkit::FakeToolkit() : previous_(&Toolkit()) { SetToolkit(this); }

FakeToolkit::~FakeToolkit() { SetToolkit(previous_); }

bool FakeToolkit::PumpMessages(int waitMs) {
    ++pumpSteps;
    pumpWaits.push_back(waitMs);
    if (onPump) onPump(waitMs);
    // A quit, even one posted by onPump just now, leaves the queued messages undelivered.
    if (quitPosted) return true;
    if (!messages.empty()) {
        // Taken off the queue before it runs, because the message may itself pump, post or
        // discard.
        auto message = std::move(messages.front());
        messages.pop_front();
        message();
    } else if (waitMs < 0) {
        // The main loop would sleep for ever: the script has run out.
        ADD_FAILURE() << "the pump waits for a message that no script will send";
        quitPosted = true;
    }
    return quitPosted;
}

bool FakeToolkit::SetTimer(TWindow& window, unsigned id, unsigned elapseMs) {
    timerCalls.push_back({&window, id, elapseMs});
    if (failTimers) return false;
    // Setting an id again replaces the window's live timer, so one pair is never listed twice.
    KillTimer(window, id);
    liveTimers.push_back({&window, id, elapseMs});
    return true;
}

void FakeToolkit::KillTimer(TWindow& window, unsigned id) {
    std::erase_if(liveTimers, [&](const RecordedTimer& t) { return t.window == &window && t.id == id; });
}

void FakeToolkit::KillTimers(TWindow& window) {
    std::erase_if(liveTimers, [&](const RecordedTimer& t) { return t.window == &window; });
}

bool FakeToolkit::HasTimer(TWindow& window, unsigned id) const {
    return std::any_of(liveTimers.begin(), liveTimers.end(),
                       [&](const RecordedTimer& t) { return t.window == &window && t.id == id; });
}

void FakeToolkit::FireTimer(unsigned id) {
    // Collected first, since EvTimer may set or kill timers and so change liveTimers; the second
    // check skips those killed meanwhile.
    std::vector<TWindow*> targets;
    for (const auto& t : liveTimers)
        if (t.id == id) targets.push_back(t.window);
    for (TWindow* w : targets)
        if (HasTimer(*w, id)) w->EvTimer(id);
}

int FakeToolkit::MessageBox(TWindow* owner, const std::string& text, const std::string& caption, unsigned style) {
    boxes.push_back({owner, text, caption, style});
    // A copy, because a nested box can make the vector reallocate while the callback still uses
    // this one.
    const RecordedBox box = boxes.back();
    ++openBoxes;
    openStack_.push_back({box, false});
    if (whileBoxOpen) whileBoxOpen(box);
    openStack_.pop_back();
    --openBoxes;
    return IDOK;
}

void FakeToolkit::CloseMessageBoxes(const std::string& text, const std::string& caption) {
    for (OpenBox& open : openStack_)
        if (!open.closed && open.box.text == text && open.box.caption == caption) {
            // Only marks the box; its MessageBox call returns when the callback does.
            open.closed = true;
            closedBoxes.push_back(open.box);
        }
}

int FakeToolkit::RunModal(TDialog& dialog) {
    ++modalRuns;
    if (answerModal)
        answerModal(dialog);
    else
        dialog.CmCancel();
    return dialog.ModalResult();
}

// Scripted toolkit services: the pump delivers one scripted or posted message
// per step, timers are recorded and can be told to fail, boxes are recorded and
// answered at once, modal dialogs are answered by a script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"
#include "toolkit/toolkit_services.h"

struct RecordedBox {
    owl::TWindow* owner;
    std::string text;
    std::string caption;
    unsigned style;
};

struct RecordedTimer {
    owl::TWindow* window;
    unsigned id;
    unsigned elapseMs;
};

class FakeToolkit : public owl::ToolkitServices {
public:
    // Installs itself for the test's life and puts the previous services back after.
    FakeToolkit();
    ~FakeToolkit() override;

    // A message the pump delivers on a later step (a nested tick, a click, a quit).
    void Script(std::function<void()> message) { messages.push_back(std::move(message)); }
    // Called by the pump on every step before it delivers anything (for example
    // to move a fake clock on).
    std::function<void(int waitMs)> onPump;
    // Runs while a box is "open", as the box's own loop would.
    std::function<void(const RecordedBox&)> whileBoxOpen;
    // Answers a modal dialog: works its controls and ends it (CmOk, CmCancel).
    std::function<void(owl::TDialog&)> answerModal;
    // Sends WM_TIMER to every live timer with this id, as the system would.
    void FireTimer(unsigned id = 1);
    bool HasTimer(owl::TWindow& window, unsigned id) const;

    bool PumpMessages(int waitMs) override;
    void PostQuitMessage() override { quitPosted = true; }
    bool QuitPosted() const override { return quitPosted; }
    void Post(std::function<void()> work) override { messages.push_back(std::move(work)); }
    void DiscardPosted() override { messages.clear(); }
    bool SetTimer(owl::TWindow& window, unsigned id, unsigned elapseMs) override;
    void KillTimer(owl::TWindow& window, unsigned id) override;
    void KillTimers(owl::TWindow& window) override;
    int MessageBox(owl::TWindow* owner, const std::string& text, const std::string& caption, unsigned style) override;
    void CloseMessageBoxes(const std::string& text, const std::string& caption) override;
    // False once the program has closed the innermost open box: a script of
    // whileBoxOpen stops there, as the box's loop would.
    bool BoxStillOpen() const { return !openStack_.empty() && !openStack_.back().closed; }
    int RunModal(owl::TDialog& dialog) override;

    std::deque<std::function<void()>> messages;
    bool quitPosted = false;
    int pumpSteps = 0;
    std::vector<int> pumpWaits;
    bool failTimers = false;
    std::vector<RecordedTimer> timerCalls;  // every SetTimer, in order
    std::vector<RecordedTimer> liveTimers;
    std::vector<RecordedBox> boxes;
    int openBoxes = 0;
    std::vector<RecordedBox> closedBoxes;  // boxes the program closed while open
    int modalRuns = 0;

private:
    struct OpenBox {
        RecordedBox box;
        bool closed;
    };
    std::vector<OpenBox> openStack_;
    owl::ToolkitServices* previous_;
};

// The toolkit services on Qt's event loop.
#pragma once

#include <deque>
#include <map>
#include <utility>

#include <QPointer>
#include <QTimer>

#include "toolkit/toolkit_services.h"

// Overrides the toolkit's services and keeps their state: the quit flag, the posted work and the
// live timers.
class QtToolkitServices : public ToolkitServices {
public:
    bool PumpMessages(int waitMs) override;
    void PostQuitMessage() override;
    bool QuitPosted() const override { return quit_; }
    void Post(std::function<void()> work) override;
    void DiscardPosted() override { posted_.clear(); }
    bool SetTimer(TWindow& window, unsigned id, unsigned elapseMs) override;
    void KillTimer(TWindow& window, unsigned id) override;
    void KillTimers(TWindow& window) override;
    int MessageBox(TWindow* owner, const std::string& text, const std::string& caption, unsigned style) override;
    int RunModal(TDialog& dialog) override;

private:
    void RunPosted();
    bool quit_ = false;
    // Work handed to Post; DiscardPosted drops it without running it.
    std::deque<std::function<void()>> posted_;
    // Keyed by window and id together, so two windows can use the same id; an entry reads null
    // once its QTimer is deleted.
    std::map<std::pair<TWindow*, unsigned>, QPointer<QTimer>> timers_;
};

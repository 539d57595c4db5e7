// The toolkit services on Qt's event loop.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QTimer>

#include "toolkit/toolkit_services.h"

class QDialog;

namespace owl {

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
    void CloseMessageBoxes(const std::string& text, const std::string& caption) override;
    int RunModal(TDialog& dialog) override;

private:
    void RunPosted();
    void RunDueTicks();
    // Parked ticks go to the event queue, which a modal loop serves.
    void QueueParkedTicks();
    bool quit_ = false;
    // The event-loop level that the innermost running pump serves, or -1.
    int pumpLevel_ = -1;
    std::deque<std::function<void()>> posted_;
    // Ticks that came due while a pump served the loop, for that pump to run.
    std::deque<QPointer<QTimer>> dueTicks_;
    std::map<std::pair<TWindow*, unsigned>, QPointer<QTimer>> timers_;
    struct OpenBox {
        QDialog* box;
        std::string text;
        std::string caption;
    };
    // The boxes whose loops are running, innermost last.
    std::vector<OpenBox> openBoxes_;
};

}  // namespace owl

// The toolkit services that tests must control: the message pump, the quit
// request, posted work, timers, message boxes and modal runs. Qt serves them
// in the program; tests install a scripted stand-in.
#pragma once

#include <functional>
#include <string>

namespace owl {

class TWindow;
class TDialog;

// Box styles and the answers of boxes and modal dialogs.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr unsigned MB_OK = 0x00;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;

class ToolkitServices {
public:
    virtual ~ToolkitServices() = default;

    // Serves pending window events. When none is pending, waits for one up to
    // waitMs (0: no waiting, negative: until one comes). True once the quit
    // request has been posted; the request stays posted.
    virtual bool PumpMessages(int waitMs) = 0;
    virtual void PostQuitMessage() = 0;
    virtual bool QuitPosted() const = 0;
    // Runs work later, from the pump, in the order posted.
    virtual void Post(std::function<void()> work) = 0;
    // Drops work that is still posted (the application has ended).
    virtual void DiscardPosted() = 0;

    // Timer id on window: EvTimer(id) every elapseMs. False when none can be had.
    virtual bool SetTimer(TWindow& window, unsigned id, unsigned elapseMs) = 0;
    virtual void KillTimer(TWindow& window, unsigned id) = 0;
    // Forgets every timer of a window whose window is being destroyed.
    virtual void KillTimers(TWindow& window) = 0;

    // A modal box; the caller waits for the answer (IDOK).
    virtual int MessageBox(TWindow* owner, const std::string& text, const std::string& caption, unsigned style) = 0;
    // Ends every open box of this text and caption as if OK were pressed;
    // other boxes stay.
    virtual void CloseMessageBoxes(const std::string& text, const std::string& caption) = 0;
    // Runs a created modal dialog until it ends; its result.
    virtual int RunModal(TDialog& dialog) = 0;
};

ToolkitServices& Toolkit();
void SetToolkit(ToolkitServices* services);

}  // namespace owl

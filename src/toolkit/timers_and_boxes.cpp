// Timers and message boxes by window handle, on the toolkit's services.
#include "toolkit/toolkit.h"

namespace owl {

unsigned SetTimer(HWND window, unsigned id, unsigned elapseMs, void*) {
    TWindow* w = TWindow::FromHandle(window);
    return (w && Toolkit().SetTimer(*w, id, elapseMs)) ? id : 0;
}

void KillTimer(HWND window, unsigned id) {
    if (TWindow* w = TWindow::FromHandle(window)) Toolkit().KillTimer(*w, id);
}

int MessageBox(HWND owner, const char* text, const char* caption, unsigned type) {
    return Toolkit().MessageBox(TWindow::FromHandle(owner), text, caption, type);
}

}  // namespace owl

/*
 * Tracks the current application and runs its main window: InitMainWindow goes first so a window
 * it sets gets created and shown, then messages loop until the end.
 */
#include "toolkit/toolkit.h"

namespace owl {

namespace {
TApplication* currentApp = nullptr;
}

TApplication::TApplication() { currentApp = this; }

TApplication::~TApplication() {
    // The window goes first, while Current() still answers.
    delete mainWindow_;
    if (currentApp == this) currentApp = nullptr;
}

TApplication* TApplication::Current() { return currentApp; }

void TApplication::SetMainWindow(TFrameWindow* window) { mainWindow_ = window; }

int TApplication::Run() {
    InitMainWindow();
    if (mainWindow_) {
        mainWindow_->Create();
        mainWindow_->Show(true);
    }
    const int result = MessageLoop();
    Toolkit().DiscardPosted();
    return result;
}

}  // namespace owl

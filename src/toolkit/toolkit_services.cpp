#include "toolkit/toolkit_services.h"

namespace owl {

namespace {

// Before any toolkit is installed (and after it is gone) nothing runs: the
// pump reports the quit request, timers fail, boxes answer OK.
class InertServices : public ToolkitServices {
public:
    bool PumpMessages(int) override { return true; }
    void PostQuitMessage() override {}
    bool QuitPosted() const override { return true; }
    void Post(std::function<void()>) override {}
    void DiscardPosted() override {}
    bool SetTimer(TWindow&, unsigned, unsigned) override { return false; }
    void KillTimer(TWindow&, unsigned) override {}
    void KillTimers(TWindow&) override {}
    int MessageBox(TWindow*, const std::string&, const std::string&, unsigned) override { return IDOK; }
    void CloseMessageBoxes(const std::string&, const std::string&) override {}
    int RunModal(TDialog&) override { return IDCANCEL; }
};

InertServices inert;
ToolkitServices* current = &inert;

}  // namespace

ToolkitServices& Toolkit() { return *current; }

void SetToolkit(ToolkitServices* services) { current = services ? services : &inert; }

}  // namespace owl

#include "panel/open_failure_box.h"

#include <string_view>

#include "diagnostics/diagnose.h"
#include "toolkit/toolkit_services.h"

namespace {

// The note, written when there is one.
bool WriteNote(const PortOpen& open) {
    // The note comes as whole lines; Diagnose ends its own.
    std::string_view note = open.note;
    if (note.ends_with('\n')) note.remove_suffix(1);
    if (note.empty()) return false;
    Diagnose(note);
    return true;
}

void ShowBox(const PortOpen& open, owl::TWindow* owner) {
    owl::Toolkit().MessageBox(owner, open.result.reason(), kOpenFailureCaption, owl::MB_ICONEXCLAMATION);
}

}  // namespace

void ShowOpenFailure(const PortOpen& open, owl::TWindow* owner) {
    if (!open.result.failed()) return;
    WriteNote(open);
    ShowBox(open, owner);
}

void TellOpenFailure(const PortOpen& open) {
    if (open.result.failed() && !WriteNote(open)) ShowBox(open, nullptr);
}

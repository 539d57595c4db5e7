#include "panel/open_failure_box.h"

#include <string_view>

#include "diagnostics/diagnose.h"
#include "toolkit/toolkit_services.h"

void ShowOpenFailure(const PortOpen& open, owl::TWindow* owner) {
    if (!open.result.failed()) return;
    // The note comes as whole lines; Diagnose ends its own.
    std::string_view note = open.note;
    if (note.ends_with('\n')) note.remove_suffix(1);
    if (!note.empty()) Diagnose(note);
    owl::Toolkit().MessageBox(owner, open.result.reason(), kOpenFailureCaption, owl::MB_ICONEXCLAMATION);
}

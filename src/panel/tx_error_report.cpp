#include "panel/tx_error_report.h"

#include "link/commio.h"
#include "toolkit/toolkit.h"

using namespace owl;

namespace {

// TxString gives 0 for a send it refused because another is going out; that
// one still holds the mark, and nothing went out to prove the line good.
bool Refused() { return Com2.InTXString == 1; }

}  // namespace

void TxErrorReport::Query(std::int16_t result) {
    if (result == 0) {
        if (!Refused()) queryReported_ = false;
        return;
    }
    Failed();
    if (queryReported_) return;
    queryReported_ = true;
    Show();
}

void TxErrorReport::Command(std::int16_t result) {
    if (result == 0) {
        if (!Refused()) queryReported_ = false;
        return;
    }
    Failed();
    Show();
}

void TxErrorReport::Failed() {
    // Counted before any box: the box's own loop runs ticks that fail too.
    if (failed_) failed_();
}

void TxErrorReport::Show() {
    if (open_) return;
    open_ = true;
    owner_.MessageBox(kTxErrorText, kTxErrorCaption, MB_ICONEXCLAMATION);
    open_ = false;
}

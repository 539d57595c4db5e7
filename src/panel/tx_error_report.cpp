#include "panel/tx_error_report.h"

#include "link/commio.h"
#include "toolkit/toolkit.h"

void TxErrorReport::Query(std::int16_t result) {
    if (result == 0) {
        queryReported_ = false;
        return;
    }
    if (queryReported_) return;
    queryReported_ = true;
    Show();
}

void TxErrorReport::Command(std::int16_t result) {
    if (result == 0) {
        queryReported_ = false;
        return;
    }
    Show();
}

void TxErrorReport::Show() {
    if (open_) return;
    open_ = true;
    owner_.MessageBox(kTxErrorText, kTxErrorCaption, MB_ICONEXCLAMATION);
    open_ = false;
}

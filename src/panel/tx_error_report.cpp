#include "panel/tx_error_report.h"

// TxString gives 0 for a send it refused because another is going out;
// nothing went out to prove the line good.
void TxErrorReport::Sent(supply::SendKind kind, std::int16_t result, bool refused) {
    if (result == 0) {
        if (!refused) queryReported_ = false;
        return;
    }
    if (Failed()) return;
    // A query that keeps failing reports only the first failure of its run.
    if (kind == supply::SendKind::Query) {
        if (queryReported_) return;
        queryReported_ = true;
    }
    Show();
}

void TxErrorReport::Query(std::int16_t result, bool refused) { Sent(supply::SendKind::Query, result, refused); }

void TxErrorReport::Command(std::int16_t result, bool refused) { Sent(supply::SendKind::Command, result, refused); }

bool TxErrorReport::Failed() {
    // Counted before any box: the box's own loop runs ticks that fail too.
    if (failed_) failed_();
    return quiet_ && quiet_();
}

void TxErrorReport::Show() {
    if (open_) return;
    open_ = true;
    show_();
    open_ = false;
}

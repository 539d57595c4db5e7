/*
 * Listens to the session's changes and writes each as one line to the journal, the file or both,
 * giving the file up at its first failed write.
 */
#include "audit/audit_trail.h"

#include <chrono>
#include <string>
#include <utility>

#include "audit/audit_line.h"
#include "diagnostics/diagnose.h"

AuditTrail::AuditTrail(std::unique_ptr<LineFile> file, supply::SupplySession& session, std::ostream& err,
                       bool toJournal)
    : file_(std::move(file)), session_(session), err_(err), toJournal_(toJournal) {
    session_.OnChange([self = std::weak_ptr<AuditTrail*>(self_)](const supply::Change& change) {
        if (const auto trail = self.lock()) (*trail)->Write(change);
    });
}

void AuditTrail::Write(const supply::Change& change) {
    const std::string line = audit::AuditLine(std::chrono::system_clock::now(), change, session_.Current());
    // The line already ends in LF and Diagnose adds another, so the last character is cut off
    // here.
    if (toJournal_) Diagnose("audit " + line.substr(0, line.size() - 1), err_);
    if (!file_ || file_->Put(line)) return;
    // The path and the reason are read from the file, so the message has to come before the reset.
    Diagnose("audit: cannot write " + TargetText(file_->Path(), file_->Reason()) + "; no more lines go into it", err_);
    file_.reset();
}

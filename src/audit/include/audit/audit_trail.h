// The audit trail: one line for each change asked of the supply, appended to a
// file and, when standard error is the journal (a service), written there too
// as a "zeltrik: audit" line. A file that fails is said once and left; the
// journal's lines, the recording and the panel go on.
#pragma once

#include <memory>
#include <ostream>

#include "record/line_file.h"
#include "supply/supply_session.h"

class AuditTrail {
public:
    // From now on every change the session is asked for goes into file;
    // err gets the journal's lines and the file's failure.
    AuditTrail(std::unique_ptr<LineFile> file, supply::SupplySession& session, std::ostream& err, bool toJournal);
    AuditTrail(const AuditTrail&) = delete;
    AuditTrail& operator=(const AuditTrail&) = delete;

private:
    void Write(const supply::Change& change);

    std::unique_ptr<LineFile> file_;
    supply::SupplySession& session_;
    std::ostream& err_;
    bool toJournal_;
    // The session keeps its listeners: one that comes after the trail finds nothing.
    std::shared_ptr<AuditTrail*> self_ = std::make_shared<AuditTrail*>(this);
};

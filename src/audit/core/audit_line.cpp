/*
 * Builds one audit line as a JSON object with the same keys in the same order each time, writing
 * null where there is no value.
 */
#include "audit/audit_line.h"

#include <nlohmann/json.hpp>

#include "csv/local_time.h"
#include "readings/reading_table.h"

namespace audit {
namespace {

const char* OutcomeName(Result::Kind kind) {
    switch (kind) {
        case Result::Kind::Done: return "sent";
        case Result::Kind::Refused: return "refused";
        case Result::Kind::Failed: break;
    }
    return "failed";
}

}  // namespace

std::string AuditLine(std::chrono::system_clock::time_point time, const supply::Change& change,
                      const Readings& before) {
    // In the order written, so that every line reads the same way.
    nlohmann::ordered_json readings = nlohmann::ordered_json::object();
    for (std::size_t r = 0; r < kReadingCount; ++r) {
        const Reading& reading = before.values[r];
        // A value alone is not enough: one that did not come from the supply is written as null
        // too.
        if (reading.fromSupply && reading.value)
            readings[kReadings[r].csvColumn] = *reading.value;
        else
            readings[kReadings[r].csvColumn] = nullptr;
    }
    nlohmann::ordered_json line;
    line["time"] = IsoLocalTime(time);
    line["origin"] = change.asker;
    line["text"] = change.line;
    line["outcome"] = OutcomeName(change.outcome.kind());
    if (change.outcome.ok())
        line["reason"] = nullptr;
    else
        line["reason"] = change.outcome.reason();
    line["before"] = std::move(readings);
    // An indent of -1 keeps the object on one line. A line break inside the text is escaped by the
    // JSON writer, so the LF added here is the only one and a reader can split the trail at line
    // ends.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

}  // namespace audit

#include "readings/readings_from_cycle.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "readings/reading_table.h"

std::optional<double> NumberOf(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    text.remove_prefix(first);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

Reading ReadingOfText(std::string text, bool fromSupply) {
    Reading reading;
    reading.value = NumberOf(text);
    reading.text = std::move(text);
    reading.fromSupply = fromSupply;
    return reading;
}

Readings AfterCycle(const Readings& previous, const decode::CycleReply& reply, bool received,
                    std::chrono::system_clock::time_point time) {
    Readings next = previous;
    next.time = time;
    // In field order: of two tags for one limit, the later one's text is shown.
    // A field cut short is drawn as it came, but it is no reading: "I1." is no
    // current limit.
    for (std::size_t f = 0; f < reply.fields.size(); ++f) {
        if (!reply.fields[f]) continue;
        const ReadingId id = ReadingOfField(static_cast<protocol::FieldIndex>(f));
        // A field cut short is shown as it came but is no reading of the supply's.
        const bool whole = reply.fields[f]->size() == protocol::kFields[f].width;
        next.values[id] = ReadingOfText(*reply.fields[f], whole);
    }
    if (reply.status) next.status = reply.status;
    if (received) next.online = true;
    return next;
}

Readings AfterOffline(const Readings& previous, std::chrono::system_clock::time_point time) {
    Readings next = previous;
    next.time = time;
    for (std::size_t r = 0; r < kReadingCount; ++r) {
        Reading& reading = next.values[r];
        if (kReadings[r].offlineText) reading = ReadingOfText(kReadings[r].offlineText, false);
        reading.fromSupply = false;
    }
    next.status.reset();
    next.online = false;
    return next;
}

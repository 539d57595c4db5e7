/*
 * Gathers a client's writes into whole messages, splits them into lines for the link's own SCPI
 * session, and queues that session's replies until Read takes them. The session's callbacks fill
 * output_ and then call changed_, which tells the owner that a waiting call may go on. unread_
 * equals the bytes held in output_, so a change to one goes with a change to the other.
 */
#include "vxi11/link.h"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "scpi/command_table.h"
#include "scpi/parser.h"

namespace vxi11 {

namespace {

// Clients end a message with a line end or without one; one inside it parts
// lines, and a CR before it is the line end's.
std::vector<std::string_view> Lines(std::string_view message) {
    // Otherwise a closing line end would add an empty last line: "A\r\nB\n" gives "A" and "B". An
    // empty message still gives one empty line.
    if (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at <= message.size();) {
        const std::size_t end = std::min(message.find('\n', at), message.size());
        std::string_view line = message.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

}  // namespace

bool CommandsSetting(std::string_view message) {
    for (std::string_view line : Lines(message)) {
        for (const scpi::Parsed& parsed : scpi::ParseLine(line, scpi::Commands())) {
            const auto* command = std::get_if<scpi::Command>(&parsed);
            if (command && !command->query) return true;
        }
    }
    return false;
}

Link::Link(scpi::Instrument& instrument, supply::Origin origin, std::function<void()> changed)
    : instrument_(instrument), origin_(origin), changed_(std::move(changed)) {
    NewSession();
}

void Link::NewSession() {
    // The old session is destroyed before the next is built, so the two never share the origin.
    session_.reset();
    session_ = std::make_unique<scpi::Session>(
        instrument_, origin_,
        [this](std::string text) {
            // Counted before changed_, whose handler asks Overflowed.
            unread_ += text.size();
            output_.push_back(std::move(text));
            changed_();
        },
        [this] { changed_(); });
}

void Link::Write(std::string_view data, bool end) {
    // The 2 leaves room for CR LF, so up to 1026 bytes are kept. Beyond that the session is told
    // once, and the rest of the message is discarded up to its END.
    if (!overrun_ && input_.size() + data.size() > kMaxMessage + 2) {
        overrun_ = true;
        input_.clear();
        session_->Overrun();
    }
    if (!overrun_) input_.append(data);
    if (!end) return;
    if (!std::exchange(overrun_, false)) FeedLines(std::exchange(input_, {}));
}

void Link::FeedLines(std::string_view message) {
    for (std::string_view line : Lines(message)) session_->Feed(line);
}

std::optional<ReadPart> Link::Read(std::size_t size, std::optional<char> termChar) {
    if (output_.empty() || size == 0) return std::nullopt;
    std::string& reply = output_.front();
    std::size_t length = std::min(size, reply.size());
    ReadPart part;
    if (termChar) {
        // npos is larger than any length, so a missing termChar cuts nothing.
        const std::size_t found = reply.find(*termChar);
        if (found < length) {
            length = found + 1;
            part.reason |= kReasonTermChar;
        }
    }
    // Reasons add up: a 4-byte reply read with size 4 gives 1 + 4 = 5, or 7 when its last byte is
    // the first termChar.
    if (length == size) part.reason |= kReasonRequestCount;
    part.data = reply.substr(0, length);
    unread_ -= length;
    if (length == reply.size()) {
        part.reason |= kReasonEnd;
        output_.pop_front();
    } else {
        reply.erase(0, length);
    }
    return part;
}

std::uint8_t Link::StatusByte() const { return session_->StatusByte(!output_.empty()); }

void Link::Clear() {
    input_.clear();
    overrun_ = false;
    output_.clear();
    unread_ = 0;
    NewSession();
}

}  // namespace vxi11

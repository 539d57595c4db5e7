// One VXI-11 link's messages: what its client writes goes to an SCPI session
// of its own, and its replies wait until the client reads them. Plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "scpi/instrument.h"
#include "scpi/session.h"
#include "supply/origin.h"

namespace vxi11 {

// Why a read ended, as the reply's reason bits tell it.
inline constexpr std::int32_t kReasonRequestCount = 1;
inline constexpr std::int32_t kReasonTermChar = 2;
inline constexpr std::int32_t kReasonEnd = 4;

// Whether a message commands anything beyond queries.
bool CommandsSetting(std::string_view message);

struct ReadPart {
    std::string data;
    std::int32_t reason = 0;
};

class Link {
public:
    // A message longer than this is dropped with an error, as on the raw socket.
    static constexpr std::size_t kMaxMessage = 1024;
    // A client that leaves this much of its replies unread is dropped.
    static constexpr std::size_t kMaxUnread = 64 * 1024;

    // origin: the link's, as it joined the instrument's clients. changed is
    // called when a reply has come or the session has drained.
    Link(scpi::Instrument& instrument, supply::Origin origin, std::function<void()> changed);

    const supply::Origin& Origin() const { return origin_; }
    // Part of a message; end: the client's END, which completes it.
    void Write(std::string_view data, bool end);
    // A line of the program's own, apart from what the client is writing.
    void Feed(std::string_view line) { session_->Feed(line); }
    // Up to size bytes of the oldest reply, cut after termChar when one is
    // given; nullopt while there is none.
    std::optional<ReadPart> Read(std::size_t size, std::optional<char> termChar);
    // Error queue not empty (bit 2), a reply waiting (bit 4).
    std::uint8_t StatusByte() const;
    // The unread input and output go; so do commands not yet gone to the supply.
    void Clear();
    // Commands waiting in the session: a full link takes no more.
    bool Full() const { return session_->Waiting() >= scpi::Session::kMaxWaiting; }
    bool Overflowed() const { return unread_ > kMaxUnread; }
    // The message written so far, to tell settings from queries.
    const std::string& Pending() const { return input_; }

private:
    void NewSession();
    void FeedLines(std::string_view message);

    scpi::Instrument& instrument_;
    supply::Origin origin_;
    std::function<void()> changed_;
    std::unique_ptr<scpi::Session> session_;
    std::string input_;
    bool overrun_ = false;
    std::deque<std::string> output_;
    std::size_t unread_ = 0;
};

}  // namespace vxi11

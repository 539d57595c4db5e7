// One network client's session on the instrument: it runs the client's lines
// in order, as an origin of its own. Plain C++.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scpi/command.h"
#include "scpi/errors.h"
#include "scpi/instrument.h"
#include "scpi/status.h"
#include "supply/origin.h"
#include "supply/supply_session.h"

namespace scpi {

// A client that sends nothing for this long is closed, unless it waits for its
// commands or its replies.
inline constexpr std::chrono::seconds kDefaultIdleLimit{600};

class Session {
public:
    // A client with this many commands waiting (queued, or handed to the supply
    // and not yet gone out) is read no more until they drain.
    static constexpr std::size_t kMaxWaiting = 64;

    // origin: the client's, as it joined the instrument's clients. reply gets
    // each line's replies, joined and ended with LF; progressed is called when
    // commands have drained without a new line from the client.
    Session(Instrument& instrument, supply::Origin origin, std::function<void(std::string)> reply,
            std::function<void()> progressed = {});
    // The client's commands not yet gone out go with it.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One line from the client, without its line end.
    void Feed(std::string_view line);
    // A line of the client's was too long and dropped.
    void Overrun();
    std::size_t Waiting() const { return queued_ + unsent_; }
    // The client has gone: none of its waiting commands goes out, its waits end.
    void Leave();
    // How the changes it asks of the supply name the client ("scpi 127.0.0.1:40112").
    // Set from its place among the instrument's clients as it starts.
    void Name(std::string name);

    // The status byte, with the message available bit as the caller knows it.
    std::uint8_t StatusByte(bool messageAvailable) const;
    // The supply's conditions have moved: their transitions latch events.
    void See(Conditions now) { status_.See(now); }

private:
    struct EndOfLine {};
    using Item = std::variant<Command, ErrorCode, EndOfLine>;

    // How many items it took.
    std::size_t Run();
    bool Held(const Command& command);
    bool HoldsLock() const;
    void Execute(const Command& command);
    supply::Done Outcome();
    // *OPC: the operation complete bit, once the commands before it settled.
    void CompleteOperation();
    void Settled(const Result& result);
    // After a command's outcome or the settled wait: the client may be read again.
    void Progress();

    Instrument& instrument_;
    supply::Origin origin_;
    std::function<void(std::string)> reply_;
    std::function<void()> progressed_;
    std::deque<Item> items_;
    std::size_t queued_ = 0;  // commands and errors in items_
    std::size_t unsent_ = 0;
    // Commands were handed to the supply since the client last waited for them.
    bool unsettled_ = false;
    bool settling_ = false;  // waiting for the supply's answer to them
    ClientStatus status_;
    ErrorQueue errors_{&status_.eventStatus};
    std::vector<std::string> replies_;
    bool running_ = false;
    // Lets a callback that comes after the session has gone find nothing.
    std::shared_ptr<Session*> self_ = std::make_shared<Session*>(this);
};

}  // namespace scpi

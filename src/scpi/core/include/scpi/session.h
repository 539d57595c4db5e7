// The instrument behind the gateway: the latest readings and the way to the
// supply, shared by all clients; and one client's session, which runs its
// lines in order. Plain C++.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "readings/command_sink.h"
#include "readings/readings.h"
#include "scpi/command.h"
#include "scpi/errors.h"

namespace scpi {

class Instrument {
public:
    Instrument(CommandSink sink, std::string version);

    void Update(const Readings& readings) { latest_ = readings; }
    const Readings* Latest() const { return latest_ ? &*latest_ : nullptr; }
    const std::string& Version() const { return version_; }
    void Send(std::string line, std::function<void()> sent) { sink_(std::move(line), std::move(sent)); }

private:
    CommandSink sink_;
    std::string version_;
    std::optional<Readings> latest_;
};

class Session {
public:
    // A client with this many commands waiting (queued, or handed to the supply
    // and not yet gone out) is sent no more until they drain.
    static constexpr std::size_t kMaxWaiting = 64;

    // reply gets each line's replies, joined and ended with LF; progressed is
    // called when commands have drained without a new line from the client.
    Session(Instrument& instrument, std::function<void(std::string)> reply, std::function<void()> progressed = {});
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // One line from the client, without its line end.
    void Feed(std::string_view line);
    // A line of the client's was too long and dropped.
    void Overrun();
    std::size_t Waiting() const { return queued_ + unsent_; }

private:
    struct EndOfLine {};
    using Item = std::variant<Command, ErrorCode, EndOfLine>;

    void Run();
    void Execute(const Command& command);
    void Sent();

    Instrument& instrument_;
    std::function<void(std::string)> reply_;
    std::function<void()> progressed_;
    std::deque<Item> items_;
    std::size_t queued_ = 0;  // commands and errors in items_
    std::size_t unsent_ = 0;
    ErrorQueue errors_;
    std::vector<std::string> replies_;
    bool running_ = false;
    // Lets a send's callback that comes after the session has gone find nothing.
    std::shared_ptr<Session*> self_ = std::make_shared<Session*>(this);
};

}  // namespace scpi

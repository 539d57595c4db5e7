#include "scpi/session.h"

#include <utility>

#include "scpi/command_table.h"
#include "scpi/parser.h"

namespace scpi {

Instrument::Instrument(CommandSink sink, std::string version) : sink_(std::move(sink)), version_(std::move(version)) {}

Session::Session(Instrument& instrument, std::function<void(std::string)> reply, std::function<void()> progressed)
    : instrument_(instrument), reply_(std::move(reply)), progressed_(std::move(progressed)) {}

void Session::Feed(std::string_view line) {
    for (Parsed& parsed : ParseLine(line, Commands())) {
        if (auto* command = std::get_if<Command>(&parsed)) {
            items_.emplace_back(*command);
        } else {
            items_.emplace_back(std::get<ErrorCode>(parsed));
        }
        ++queued_;
    }
    items_.emplace_back(EndOfLine{});
    Run();
}

void Session::Overrun() {
    items_.emplace_back(kInputBufferOverrun);
    ++queued_;
    Run();
}

// Re-entered from a send that completes at once, or from a new line while a
// reply is delivered: the running loop takes care of what they add.
void Session::Run() {
    if (running_) return;
    running_ = true;
    while (!items_.empty()) {
        Item item = items_.front();
        if (const auto* command = std::get_if<Command>(&item)) {
            if (Commands()[command->row].rule == Rule::kAfterSends && unsent_ > 0) break;
            items_.pop_front();
            --queued_;
            Execute(*command);
        } else if (const auto* error = std::get_if<ErrorCode>(&item)) {
            items_.pop_front();
            --queued_;
            errors_.Push(*error);
        } else {
            items_.pop_front();
            if (replies_.empty()) continue;
            std::string text;
            for (const std::string& reply : replies_) text += (text.empty() ? "" : ";") + reply;
            replies_.clear();
            reply_(text + '\n');
        }
    }
    running_ = false;
}

void Session::Execute(const Command& command) {
    const CommandRow& row = Commands()[command.row];
    const Readings* readings = instrument_.Latest();
    if (row.rule == Rule::kSupplySetting && !command.query && readings != nullptr && readings->online &&
        readings->status && !readings->status->remote) {
        return errors_.Push(kSettingsConflict);
    }
    Context context{readings, instrument_.Version(), errors_, replies_, [this](std::string line) {
                        ++unsent_;
                        instrument_.Send(std::move(line), [self = std::weak_ptr<Session*>(self_)] {
                            if (const auto session = self.lock()) (*session)->Sent();
                        });
                    }};
    row.handler(context, command);
}

void Session::Sent() {
    --unsent_;
    Run();
    if (progressed_) progressed_();
}

}  // namespace scpi

/*
 * Runs the command lines of one client in order, and pauses the queue where a command must wait
 * for the supply. Feed parses a line into items and Run takes them from the front, executing
 * commands, recording errors and sending the collected replies at the end of the line. A held
 * command stays at the front until a callback from the supply reaches Outcome's handler or
 * Settled, and both go on through Progress into Run. Those callbacks hold only a weak pointer to
 * the session, so one that arrives after its end does nothing.
 */
#include "scpi/session.h"

#include <utility>

#include "scpi/command_table.h"
#include "scpi/parser.h"

namespace scpi {

Session::Session(Instrument& instrument, supply::Origin origin, std::function<void(std::string)> reply,
                 std::function<void()> progressed)
    : instrument_(instrument),
      origin_(origin),
      reply_(std::move(reply)),
      progressed_(std::move(progressed)),
      status_(instrument.ConditionsNow()) {
    instrument_.Watch(*this);
    // A client already in the registry is named to the supply here, under the origin that its
    // commands will carry.
    for (const ClientInfo& client : instrument_.Clients().List())
        if (client.origin.SameQueue(origin_))
            Name((client.protocol == Protocol::kVxi11 ? "vxi11 " : "scpi ") + client.address);
}

Session::~Session() {
    instrument_.Unwatch(*this);
    Leave();
}

std::uint8_t Session::StatusByte(bool messageAvailable) const {
    return status_.StatusByte(errors_.Size() > 0, messageAvailable);
}

// The lock must still be in the registry when this runs, because HoldsLock decides whether the
// watchdog is told that its controller left.
void Session::Leave() {
    // The controller has gone: the watchdog's delay runs from now, whoever else talks.
    if (HoldsLock()) instrument_.Supply().Watchdog().ControllerLeft(instrument_.Supply().Now());
    instrument_.Supply().Forget(origin_);
}

// Not being locked out is not enough to be the holder: the first test rules out the case where
// nobody holds the lock.
bool Session::HoldsLock() const {
    const ClientRegistry& clients = instrument_.Clients();
    return clients.Locked() && !clients.LockedOut(origin_);
}

void Session::Name(std::string name) {
    instrument_.Supply().Name(origin_, [name = std::move(name)] { return name; });
}

// A line with two commands adds two command items and one EndOfLine, and raises queued_ by two,
// since line ends are not counted. Parse errors are queued in their place among the commands, so
// they reach the error queue in the order of the line.
void Session::Feed(std::string_view line) {
    // While a client holds the lock, only its lines tell that the controller lives.
    if (!instrument_.Clients().LockedOut(origin_)) instrument_.Supply().NetworkClientHeard(HoldsLock());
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

// The error waits its turn behind the items already queued, so it is not reported ahead of earlier
// commands.
void Session::Overrun() {
    items_.emplace_back(kInputBufferOverrun);
    ++queued_;
    Run();
}

// Re-entered from a command's outcome that comes at once, or from a new line
// while a reply is delivered: the running loop takes care of what they add.
std::size_t Session::Run() {
    // Zero tells the caller that this call took nothing, as does a queue that is held or empty.
    if (running_) return 0;
    running_ = true;
    std::size_t taken = 0;
    while (!items_.empty()) {
        // A copy, because the pointers taken from it below are still used after pop_front has
        // destroyed the original.
        Item item = items_.front();
        if (const auto* command = std::get_if<Command>(&item)) {
            // The command is left at the front, so the next Run asks again whether it may go, and
            // nothing behind it can overtake it.
            if (Held(*command)) break;
            items_.pop_front();
            --queued_;
            Execute(*command);
        } else if (const auto* error = std::get_if<ErrorCode>(&item)) {
            items_.pop_front();
            --queued_;
            errors_.Push(*error);
        } else {
            items_.pop_front();
            // Replies of one line go out as one message: "1" and "0" become "1;0" and a newline. A
            // line that gave no reply sends nothing.
            if (!replies_.empty()) {
                std::string text;
                for (const std::string& reply : replies_) text += (text.empty() ? "" : ";") + reply;
                replies_.clear();
                reply_(text + '\n');
            }
        }
        ++taken;
    }
    running_ = false;
    return taken;
}

bool Session::Held(const Command& command) {
    switch (Commands()[command.row].rule) {
        case Rule::kAfterSettled:
            if (settling_) return true;
            if (!unsettled_) return false;
            // Marks the wait as requested, so that later runs do not ask the supply a second time
            // for the same held command.
            settling_ = true;
            instrument_.Supply().WhenSettled(origin_, [self = std::weak_ptr<Session*>(self_)](const Result& result) {
                if (const auto session = self.lock()) (*session)->Settled(result);
            });
            return true;
        // With "VOLT 5;VOLT?" the setting raises unsent_ to 1 and the query is held. Once the
        // outcome brings it back to 0, the query is answered.
        case Rule::kSettingReadBack: return command.query && unsent_ > 0;
        case Rule::kAlways:
        case Rule::kSupplyMode:
        case Rule::kBenchSetting:
        case Rule::kSupplySetting: break;
    }
    return false;
}

void Session::Execute(const Command& command) {
    const CommandRow& row = Commands()[command.row];
    instrument_.Clients().CountCommand(origin_);
    // A reopened port drops the status without a cycle: seen here at the latest.
    status_.See(instrument_.ConditionsNow());
    const Readings& readings = instrument_.Supply().Current();
    const bool setting = row.rule == Rule::kSupplySetting || row.rule == Rule::kSettingReadBack;
    ClientRegistry& clients = instrument_.Clients();
    Context context{instrument_.Supply(),         origin_, clients,
                    instrument_.Version(),        errors_, replies_,
                    [this] { return Outcome(); }, status_, [this] { CompleteOperation(); }};
    // Queries pass the lock, and so do rows under kAlways and kAfterSettled.
    const bool lockable = setting || row.rule == Rule::kSupplyMode || row.rule == Rule::kBenchSetting;
    if (lockable && !command.query && clients.LockedOut(origin_)) {
        return RefuseSetting(context, command, kSettingsConflict, "locked by " + clients.LockOwner());
    }
    // Only a supply known to be out of remote mode refuses a setting here. When it is offline or
    // has no status, the handler decides. Rows under kSupplyMode are not held to this test.
    if (setting && !command.query && readings.online && readings.status && !readings.status->remote) {
        return RefuseSetting(context, command, kSettingsConflict);
    }
    row.handler(context, command);
}

void Session::CompleteOperation() {
    if (!unsettled_) {
        status_.eventStatus |= event::kOperationComplete;
        return;
    }
    instrument_.Supply().WhenSettled(
        origin_, [self = std::weak_ptr<Session*>(self_), clears = status_.clears](const Result& result) {
            const auto session = self.lock();
            if (!session) return;
            Session& client = **session;
            if (client.status_.clears != clears) return;
            if (!result.ok()) client.errors_.Push(kDataStale);
            client.status_.eventStatus |= event::kOperationComplete;
        });
}

// Call this once for each setting sent: it raises unsent_ at once, and the returned callback
// lowers it. APPLy with two values calls it twice. unsettled_ stays set after the outcome, until
// Settled resets it.
supply::Done Session::Outcome() {
    ++unsent_;
    unsettled_ = true;
    return [self = std::weak_ptr<Session*>(self_)](const Result& result) {
        const auto session = self.lock();
        if (!session) return;
        Session& client = **session;
        --client.unsent_;
        if (!result.ok()) client.errors_.Push(kDeviceSpecificError, result.reason());
        client.Progress();
    };
}

// Both flags must be down before Progress, or Held would stop the same command again.
void Session::Settled(const Result& result) {
    settling_ = false;
    unsettled_ = false;
    // The client is answered all the same, and told the supply stayed silent.
    if (!result.ok()) errors_.Push(kDataStale);
    Progress();
}

void Session::Progress() {
    // A session held at a wait is read again once the wait ends.
    if (Run() > 0 || items_.empty()) {
        if (progressed_) progressed_();
    }
}

}  // namespace scpi

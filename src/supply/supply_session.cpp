#include "supply/supply_session.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>

#include "protocol/protocol.h"
#include "readings/reading_table.h"
#include "readings/readings_from_cycle.h"

namespace supply {
namespace {

// Nothing for a while: the supply is taken for gone and the offline display drawn.
constexpr std::int16_t kIdleLimit = 30;

constexpr const char* kEnding = "the program is ending";
constexpr const char* kStale = "the supply did not answer";
constexpr const char* kGone = "who asked for it has gone";
constexpr const char* kTrippedText = "the output protection has tripped: clear it first";

// The entry fields as the panel labels them, in the kinds' order.
constexpr std::array<const char*, 4> kFieldNames = {"field V", "field U", "field I", "field P"};

// The number a setpoint line carries ("SV 05.00" -> 5).
double WireValue(const std::string& line) {
    const std::size_t space = line.find(' ');
    double value = 0;
    if (space != std::string::npos) std::from_chars(line.data() + space + 1, line.data() + line.size(), value);
    return value;
}

// The number as a person would type it, locale-free; six decimals keep what
// the wire's two decimals round.
std::string Typed(double value) {
    std::array<char, 64> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(buffer.data(), end) : std::string("nan");
}

Effect EffectOf(setpoint::Kind kind) {
    switch (kind) {
        case setpoint::Kind::OutputVoltage: return Effect::SetOutputVoltage;
        case setpoint::Kind::VoltageLimit: return Effect::SetVoltageLimit;
        case setpoint::Kind::CurrentLimit: return Effect::SetCurrentLimit;
        case setpoint::Kind::PowerLimit: break;
    }
    return Effect::SetPowerLimit;
}

// The status field when it came whole: a cut one says nothing of the flags
// past its end.
std::optional<decode::Status> WholeStatus(std::string_view text) {
    const auto field = decode::FindField(text, protocol::kStatusTag, protocol::kStatusWidth);
    if (!field || field->size() != protocol::kStatusWidth) return std::nullopt;
    return decode::ParseStatus(text);
}

// A limit the supply reports back, and the reading that shows it.
struct Confirmable {
    std::optional<SentSetpoint> ExpectedState::*setpoint;
    ReadingId reading;
};
constexpr std::array<Confirmable, 3> kConfirmable = {{
    {&ExpectedState::voltageLimit, kVoltageLimit},
    {&ExpectedState::currentLimit, kCurrentLimit},
    {&ExpectedState::powerLimit, kPowerLimit},
}};

}  // namespace

SupplySession::SupplySession(COMMIO& channel) : channel_(channel) {}

void SupplySession::Tick() {
    // Someone waits for the supply's answer to a line that went out in the
    // middle of this cycle: a new cycle now answers it a cycle sooner. What
    // this one collected, and what this tick reads (the reply to the query
    // before), came before the line.
    bool restarted = false;
    if (restart_ && channel_.InTXString == 0) {
        if (PollStep > 0 && static_cast<std::size_t>(PollStep) < protocol::kQueries.size()) {
            PollStep = 0;
            RxDataBuf.clear();
            restarted = true;
        }
        restart_ = false;
    }
    CycleDone = 0;
    Guard();
    if (static_cast<std::size_t>(PollStep) < protocol::kQueries.size()) {
        if (PollStep == 0) cycleBegan_ = wireCount_;
        const bool refused = channel_.InTXString == 1;
        const std::int16_t result = channel_.TxString(protocol::kQueries[static_cast<std::size_t>(PollStep)], 1);
        if (sendResult_) sendResult_(SendKind::Query, result, refused);
        ++PollStep;
    } else {
        CycleDone = 1;
        PollStep = 0;
    }
    StepRamp();
    // Keys pressed while the query went out go right after it.
    SendPanelKeys();
    SendOneWaiting();

    RxRead(channel_);
    if (channel_.RxCnt <= 0)
        ++IdleTicks;
    else if (!restarted)
        decode::AppendReceived(RxDataBuf, std::string_view(channel_.RxBuf, static_cast<std::size_t>(channel_.RxCnt)));

    if (CycleDone == 0) {
        ++IdleTicks;
        if (IdleTicks > kIdleLimit) GoOffline();
        return;
    }
    Decode();
}

void SupplySession::Decode() {
    const bool received = !RxDataBuf.empty();
    const decode::CycleReply reply = decode::DecodeCycle(RxDataBuf);
    const std::optional<decode::Status> status = WholeStatus(RxDataBuf);
    // A second decode of one cycle (a nested tick ended it) is no cycle of its own.
    const std::optional<std::uint64_t> began = std::exchange(cycleBegan_, std::nullopt);
    const std::optional<decode::Status> before = readings_.status;
    readings_ = AfterCycle(readings_, reply, received, std::chrono::system_clock::now());
    // A cut status tells the lamps what it has, not the tools.
    readings_.status = status ? status : before;
    if (began) ++readings_.cycle;
    if (received && began) Learn(status, *began);
    if (received) Protect();
    if (decoded_) decoded_(reply, received);
    // Only an answer says the supply is there.
    if (received) IdleTicks = 0;
    RxDataBuf.clear();
    if (cycleEnd_) cycleEnd_();
    if (received) Publish();
    CheckWaiters(began, received);
}

void SupplySession::GoOffline() {
    readings_ = AfterOffline(readings_, std::chrono::system_clock::now());
    reportedOutput_.reset();
    if (offline_) offline_();
    IdleTicks = 0;
    RxDataBuf.clear();
    if (cycleEnd_) cycleEnd_();
    Publish();
    // Nobody waits for a supply that has gone.
    for (Waiter& waiter : std::exchange(waiters_, {}))
        if (waiter.done) waiter.done(Result::Failure(kStale));
}

void SupplySession::Publish() {
    for (const ReadingsObserver& observer : observers_) {
        try {
            observer(readings_);
        } catch (...) {
            // The poll goes on whatever an observer does.
        }
    }
}

// What a status from a cycle that began at `began` answers: every key that
// went out before it.
void SupplySession::Learn(const std::optional<decode::Status>& status, std::uint64_t began) {
    for (const Confirmable& c : kConfirmable) {
        std::optional<SentSetpoint>& sent = expected_.*c.setpoint;
        const Reading& reading = readings_[c.reading];
        if (!sent || sent->sentAt > began || !reading.fromSupply || !reading.value) continue;
        sent->confirmed = std::abs(*reading.value - sent->value) < 0.005;
    }
    if (!status) return;
    // A key that went out while this cycle ran may or may not show in it:
    // then the status tells nothing sure of the output until the next cycle.
    const bool unsure =
        std::any_of(outputKeys_.begin(), outputKeys_.end(), [began](const Toggle& key) { return key.at > began; });
    if (!unsure) {
        std::erase_if(outputKeys_, [](const Toggle& key) { return key.at != 0; });
        reportedOutput_ = status->output;
    }
    if (remoteAsked_ && remoteAsked_->second != 0 && remoteAsked_->second <= began) remoteAsked_.reset();
    if (fineAsked_ && fineAsked_->second != 0 && fineAsked_->second <= began) fineAsked_.reset();
}

void SupplySession::CheckWaiters(std::optional<std::uint64_t> began, bool answered) {
    if (!began || waiters_.empty()) return;
    std::vector<Waiter> due;
    std::erase_if(waiters_, [&](Waiter& waiter) {
        const OriginMark& mark = Mark(waiter.origin);
        if (mark.outstanding > 0 || mark.lastOut > *began) return false;
        if (ramp_ && ramp_->origin.SameQueue(waiter.origin)) return false;
        due.push_back(std::move(waiter));
        return true;
    });
    for (Waiter& waiter : due)
        if (waiter.done) waiter.done(answered ? Result::Ok() : Result::Failure(kStale));
}

SupplySession::OriginMark& SupplySession::Mark(const Origin& origin) {
    for (OriginMark& mark : marks_)
        if (mark.origin.SameQueue(origin)) return mark;
    marks_.push_back(OriginMark{origin});
    return marks_.back();
}

void SupplySession::SetFormatted(setpoint::Kind kind, double value, Origin origin, Done done) {
    SetTyped(kind, Typed(value), origin, std::move(done));
}

void SupplySession::SetOutputVoltage(double volts, Origin origin, Done done) {
    SetFormatted(setpoint::Kind::OutputVoltage, volts, origin, std::move(done));
}
void SupplySession::SetVoltageLimit(double volts, Origin origin, Done done) {
    SetFormatted(setpoint::Kind::VoltageLimit, volts, origin, std::move(done));
}
void SupplySession::SetCurrentLimit(double amps, Origin origin, Done done) {
    SetFormatted(setpoint::Kind::CurrentLimit, amps, origin, std::move(done));
}
void SupplySession::SetPowerLimit(double watts, Origin origin, Done done) {
    SetFormatted(setpoint::Kind::PowerLimit, watts, origin, std::move(done));
}

std::optional<std::string> SupplySession::Refusal(setpoint::Kind kind, std::string_view typed) const {
    const std::optional<std::string> line = setpoint::CommandFor(kind, typed);
    if (!line) return "not a number that can be sent";
    return safety::AboveMaximum(maxima_, kind, WireValue(*line));
}

void SupplySession::SetTyped(setpoint::Kind kind, std::string_view typed, Origin origin, Done done) {
    std::string asker = AskerName(origin, kFieldNames[static_cast<std::size_t>(kind)]);
    if (const std::optional<std::string> why = Refusal(kind, typed)) {
        const Result refusal = Result::Refusal(*why);
        Tell(Change{std::move(asker), std::string(typed), refusal});
        if (done) done(refusal);
        return;
    }
    std::string line = *setpoint::CommandFor(kind, typed);
    const double value = WireValue(line);
    if (kind == setpoint::Kind::OutputVoltage && StartRamp(value, origin, done)) return;
    Ask(Command{std::move(line), origin, std::move(done), EffectOf(kind), value, std::move(asker)});
}

std::optional<bool> SupplySession::ExpectedOutput() const {
    if (!reportedOutput_) return std::nullopt;
    return *reportedOutput_ != (outputKeys_.size() % 2 == 1);
}

std::optional<bool> SupplySession::ExpectedRemote() const {
    if (remoteAsked_) return remoteAsked_->first;
    if (!readings_.status) return std::nullopt;
    return readings_.status->remote;
}

ExpectedState SupplySession::Expected() const {
    ExpectedState state = expected_;
    state.output = ExpectedOutput();
    state.remote = ExpectedRemote();
    if (fineAsked_)
        state.fine = fineAsked_->first;
    else if (readings_.status)
        state.fine = readings_.status->fine;
    return state;
}

void SupplySession::SetOutput(bool on, Origin origin, Done done) {
    const std::optional<bool> expected = ExpectedOutput();
    // The key toggles: without a reported state there is no telling what it does.
    if (!expected) {
        const Result refusal = Result::Refusal("the supply has not reported its output state");
        const KeySpec& key = SpecOf(Key::Output);
        Tell(Change{AskerName(origin, key.name), key.line, refusal});
        if (done) done(refusal);
        return;
    }
    if (*expected == on) {
        if (done) done(Result::Ok());
        return;
    }
    Press(Key::Output, origin, std::move(done));
}

void SupplySession::SetRemote(bool on, Origin origin, Done done) {
    if (ExpectedRemote() == on) {
        if (done) done(Result::Ok());
        return;
    }
    Press(on ? Key::GoRemote : Key::GoLocal, origin, std::move(done));
}

// One step a tick, once the one before has gone out.
void SupplySession::StepRamp() {
    if (!ramp_ || rampStepOf_ || ending_) return;
    const std::optional<double> volts = ramp_->ramp.Next(Now());
    if (!volts) return;
    rampStepOf_ = ramp_->origin;
    const std::uint64_t id = ramp_->id;
    const bool last = ramp_->ramp.Done();
    const auto stepped = [this, id, last](const Result& result) {
        rampStepOf_.reset();
        if (ramp_ && ramp_->id == id && (last || !result.ok())) EndRamp(result);
    };
    Ask(Command{*setpoint::CommandFor(setpoint::Kind::OutputVoltage, Typed(*volts)), ramp_->origin, stepped,
                Effect::SetOutputVoltage, *volts,
                AskerName(ramp_->origin, kFieldNames[static_cast<std::size_t>(setpoint::Kind::OutputVoltage)]), last});
}

void SupplySession::Press(Key key, Origin origin, Done done) {
    const KeySpec& spec = SpecOf(key);
    std::string asker = AskerName(origin, spec.name);
    // The key toggles: only one that surely switches off may go.
    if (spec.effect == Effect::ToggleOutput && protection_.Tripped() && ExpectedOutput() != true) {
        const Result refusal = Result::Refusal(kTrippedText);
        Tell(Change{std::move(asker), spec.line, refusal});
        if (done) done(refusal);
        return;
    }
    // The knob turned: the person's hand wins over the ramp.
    if (spec.effect == Effect::StepOutputVoltage) EndRamp(Result::Ok());
    Ask(Command{spec.line, origin, std::move(done), spec.effect, 0, std::move(asker)});
}

void SupplySession::Save(Origin origin, Done done) { Press(Key::Save, origin, std::move(done)); }

void SupplySession::Refused(const Origin& origin, std::string asked, std::string why) {
    Tell(Change{AskerName(origin, nullptr), std::move(asked), Result::Refusal(std::move(why))});
}

void SupplySession::Name(const Origin& origin, std::function<std::string()> name) {
    std::erase_if(names_, [&](const auto& named) { return named.first.SameQueue(origin); });
    names_.emplace_back(origin, std::move(name));
}

std::string SupplySession::AskerName(const Origin& origin, const char* panelName) const {
    if (origin.FromPanel() && panelName) return panelName;
    for (const auto& [named, name] : names_)
        if (named.SameQueue(origin)) return name();
    std::string name = kOriginKindNames[static_cast<std::size_t>(origin.kind)];
    if (origin.kind == OriginKind::NetworkClient) name += ' ' + std::to_string(origin.client);
    return name;
}

void SupplySession::Tell(const Change& change) {
    for (const auto& listener : changes_) {
        try {
            listener(change);
        } catch (...) {
            // The commands go on whatever a listener does.
        }
    }
}

void SupplySession::Ask(Command command) {
    if (closed_) {
        const Result refusal = Result::Refusal(kEnding);
        Tell(Change{command.asker, command.line, refusal});
        if (command.done) command.done(refusal);
        return;
    }
    ++Mark(command.origin).outstanding;
    switch (command.effect) {
        case Effect::ToggleOutput: outputKeys_.push_back(Toggle{0}); break;
        case Effect::RemoteOn:
        case Effect::RemoteOff: remoteAsked_.emplace(command.effect == Effect::RemoteOn, 0); break;
        case Effect::FineOn:
        case Effect::FineOff: fineAsked_.emplace(command.effect == Effect::FineOn, 0); break;
        default: break;
    }
    if (command.origin.FromPanel()) {
        panel_.push_back(std::move(command));
        return SendPanelKeys();
    }
    for (Queue& queue : queues_) {
        if (!queue.origin.SameQueue(command.origin)) continue;
        queue.commands.push_back(std::move(command));
        return;
    }
    queues_.push_back(Queue{command.origin, {}});
    queues_.back().commands.push_back(std::move(command));
}

// A key pressed while another text goes out waits for it: the mark keeps two
// texts from interleaving, and the queue loses nothing.
void SupplySession::SendPanelKeys() {
    while (!closed_ && !panel_.empty() && channel_.InTXString == 0) {
        Command command = std::move(panel_.front());
        panel_.pop_front();
        const Result result = Transmit(command);
        if (command.done) command.done(result);
    }
}

// A tick nested in a send would have its line refused, and one nested in a
// waiting line's send or box would overtake it: neither sends.
void SupplySession::SendOneWaiting() {
    if (ending_ || queues_.empty()) return;
    if (nextQueue_ >= queues_.size()) nextQueue_ = 0;
    SendFrom(nextQueue_);
}

void SupplySession::SendFrom(std::size_t index) {
    if (closed_ || sendingWaiting_ || channel_.InTXString == 1) return;
    Queue& queue = queues_[index];
    Command command = std::move(queue.commands.front());
    queue.commands.pop_front();
    if (queue.commands.empty()) {
        queues_.erase(queues_.begin() + static_cast<std::ptrdiff_t>(index));
        nextQueue_ = index;
    } else {
        nextQueue_ = index + 1;
    }
    sendingWaiting_ = true;
    const Result result = Transmit(command);
    sendingWaiting_ = false;
    if (command.done) command.done(result);
}

Result SupplySession::Transmit(Command& command) {
    const bool refused = channel_.InTXString == 1;
    const std::int16_t sent = channel_.TxString(command.line.c_str(), 1);
    OriginMark& mark = Mark(command.origin);
    --mark.outstanding;
    const bool out = sent == 0 && !refused;
    if (out) {
        const std::uint64_t at = ++wireCount_;
        mark.lastOut = at;
        if (command.awaited && Waited(command.origin)) restart_ = true;
        Apply(command, at);
    } else {
        Unask(command);
    }
    if (out)
        for (const auto& listener : sent_) listener(command.origin, command.line);
    if (sendResult_) sendResult_(SendKind::Command, sent, refused);
    Result result = out       ? Result::Ok()
                    : refused ? Result::Refusal("another send was going on")
                              : Result::Failure(channel_.LastFailure());
    Tell(Change{command.asker, command.line, result});
    return result;
}

void SupplySession::Apply(const Command& command, std::uint64_t at) {
    auto setpoint = [&](std::optional<SentSetpoint> ExpectedState::*which) {
        expected_.*which = SentSetpoint{command.value, command.origin, false, at};
    };
    switch (command.effect) {
        case Effect::None: break;
        case Effect::ToggleOutput:
            for (Toggle& key : outputKeys_)
                if (key.at == 0) {
                    key.at = at;
                    break;
                }
            break;
        case Effect::RemoteOn:
        case Effect::RemoteOff:
            if (remoteAsked_) remoteAsked_->second = at;
            break;
        case Effect::FineOn:
        case Effect::FineOff:
            if (fineAsked_) fineAsked_->second = at;
            break;
        case Effect::SetOutputVoltage: setpoint(&ExpectedState::outputVoltage); break;
        case Effect::SetVoltageLimit: setpoint(&ExpectedState::voltageLimit); break;
        case Effect::SetCurrentLimit: setpoint(&ExpectedState::currentLimit); break;
        case Effect::SetPowerLimit: setpoint(&ExpectedState::powerLimit); break;
        case Effect::StepOutputVoltage: expected_.outputVoltage.reset(); break;
        case Effect::StepVoltageLimit: expected_.voltageLimit.reset(); break;
        case Effect::StepCurrentLimit: expected_.currentLimit.reset(); break;
        case Effect::StepPowerLimit: expected_.powerLimit.reset(); break;
    }
}

// A line that never went out changes nothing the supply does.
void SupplySession::Unask(const Command& command) {
    switch (command.effect) {
        case Effect::ToggleOutput:
            for (auto key = outputKeys_.rbegin(); key != outputKeys_.rend(); ++key)
                if (key->at == 0) {
                    outputKeys_.erase(std::next(key).base());
                    break;
                }
            break;
        case Effect::RemoteOn:
        case Effect::RemoteOff:
            if (remoteAsked_ && remoteAsked_->second == 0) remoteAsked_.reset();
            break;
        case Effect::FineOn:
        case Effect::FineOff:
            if (fineAsked_ && fineAsked_->second == 0) fineAsked_.reset();
            break;
        default: break;
    }
}

void SupplySession::Drop(const Command& command, const char* why) {
    Unask(command);
    Tell(Change{command.asker, command.line, Result::Refusal(why)});
}

void SupplySession::WhenSettled(Origin origin, Done done) {
    waiters_.push_back(Waiter{origin, std::move(done)});
    const OriginMark& mark = Mark(origin);
    if (Waited(origin) && mark.outstanding == 0 && cycleBegan_ && mark.lastOut > *cycleBegan_) restart_ = true;
}

// Only a network client blocks on the answer (*OPC?, *WAI): a sequence's
// dwell runs for seconds anyway, and without either the poll stays as ever.
bool SupplySession::Waited(const Origin& origin) const {
    return origin.kind == OriginKind::NetworkClient &&
           std::any_of(waiters_.begin(), waiters_.end(),
                       [&](const Waiter& waiter) { return waiter.origin.SameQueue(origin); });
}

void SupplySession::Forget(Origin origin) {
    if (rampStepOf_ && rampStepOf_->SameQueue(origin)) rampStepOf_.reset();
    if (ramp_ && ramp_->origin.SameQueue(origin)) ramp_.reset();
    std::erase_if(queues_, [&](Queue& queue) {
        if (!queue.origin.SameQueue(origin)) return false;
        for (const Command& command : queue.commands) Drop(command, kGone);
        return true;
    });
    std::erase_if(waiters_, [&](const Waiter& waiter) { return waiter.origin.SameQueue(origin); });
    std::erase_if(marks_, [&](const OriginMark& mark) { return mark.origin.SameQueue(origin); });
    std::erase_if(names_, [&](const auto& named) { return named.first.SameQueue(origin); });
}

void SupplySession::Ending() {
    ending_ = true;
    ramp_.reset();
    rampStepOf_.reset();
    // Their callers are going too: only the changes are told.
    for (const Queue& queue : queues_)
        for (const Command& command : queue.commands) Drop(command, kEnding);
    queues_.clear();
}

void SupplySession::Close() {
    Ending();
    closed_ = true;
    for (const Command& command : panel_) Drop(command, kEnding);
    panel_.clear();
    waiters_.clear();
}

bool SupplySession::SendWaitingNow(const Origin& origin, std::uint32_t withinMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
    const std::uint32_t timeout = channel_.TxTimeout;
    for (;;) {
        const auto queue =
            std::find_if(queues_.begin(), queues_.end(), [&](const Queue& q) { return q.origin.SameQueue(origin); });
        if (queue == queues_.end() || closed_) break;
        if (sendingWaiting_ || channel_.InTXString == 1) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // A line that cannot go holds the ending no longer than the time given.
        channel_.TxTimeout = std::min(timeout, static_cast<std::uint32_t>(left.count()));
        SendFrom(static_cast<std::size_t>(queue - queues_.begin()));
        channel_.TxTimeout = timeout;
    }
    return true;
}

std::size_t SupplySession::Waiting() const {
    std::size_t count = panel_.size();
    for (const Queue& queue : queues_) count += queue.commands.size();
    return count;
}

void SupplySession::Reopened() {
    // Until the supply answers on the new port, nothing it said before counts.
    readings_.status.reset();
    reportedOutput_.reset();
    for (Reading& reading : readings_.values) reading.fromSupply = false;
    // The supply on the new port has had no time to answer yet.
    IdleTicks = 0;
}

void SupplySession::OnDecoded(std::function<void(const decode::CycleReply&, bool)> view) { decoded_ = std::move(view); }
void SupplySession::OnOffline(std::function<void()> view) { offline_ = std::move(view); }
void SupplySession::OnCycleEnd(std::function<void()> view) { cycleEnd_ = std::move(view); }
void SupplySession::OnSendResult(std::function<void(SendKind, std::int16_t, bool)> report) {
    sendResult_ = std::move(report);
}
void SupplySession::AddReadingsObserver(ReadingsObserver observer) { observers_.push_back(std::move(observer)); }
void SupplySession::OnSent(std::function<void(const Origin&, const std::string&)> listener) {
    sent_.push_back(std::move(listener));
}
void SupplySession::OnChange(std::function<void(const Change&)> listener) { changes_.push_back(std::move(listener)); }

}  // namespace supply

// The supply as the program knows it: the one place that talks to it. It owns
// the poll (one query a tick, the decode at the cycle's end), the readings
// model, the commands waiting for the line, and what has been asked of the
// supply: the setpoints sent, the toggle keys in flight and when the supply's
// answer to them has been read (settled). The panel, a headless run and every
// tool command it here and read it here.
//
// Time is counted in the line's own events, not in clock time: every command
// that goes out takes the next number, and a poll cycle remembers the number
// in force when its first query went out. A cycle whose number is at least a
// command's began after it, so its replies answer it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics/result.h"
#include "link/commio.h"
#include "protocol/decode.h"
#include "protocol/setpoint.h"
#include "readings/readings.h"
#include "safety/maxima.h"
#include "safety/protection.h"
#include "safety/ramp.h"
#include "safety/watchdog.h"
#include "supply/origin.h"
#include "supply/supply_keys.h"

namespace supply {

using Done = std::function<void(const Result&)>;

// A setpoint as last sent: its value on the wire, who sent it, and whether a
// reading taken after it shows the same value (only for what the supply
// reports back: the three limits).
struct SentSetpoint {
    double value = 0;
    Origin origin;
    bool confirmed = false;
    std::uint64_t sentAt = 0;
};

// What the supply is expected to be, from its last status and what has been
// sent since.
struct ExpectedState {
    std::optional<SentSetpoint> outputVoltage, voltageLimit, currentLimit, powerLimit;
    // None until a status has been reported.
    std::optional<bool> output, remote, fine;
};

// A change asked of the supply, and what became of it: who asked, in words
// ("key I/O", "field V", "scpi 127.0.0.1:40112"), the line that went out or
// would have (what was typed, when it gives none), and the outcome.
struct Change {
    std::string asker;
    std::string line;
    Result outcome;
};

// Which send the channel's result belongs to, for the failed-send report.
enum class SendKind { Query, Command };

class SupplySession {
public:
    explicit SupplySession(COMMIO& channel);
    SupplySession(const SupplySession&) = delete;
    SupplySession& operator=(const SupplySession&) = delete;

    COMMIO& Channel() { return channel_; }

    // One poll tick. Ticks nested in this tick's send share the poll state
    // with it: they advance the step, and one that ends the cycle makes this
    // tick decode too.
    void Tick();

    // Commands. Each is answered once through done: sent, refused (nothing
    // went out, with why) or failed (the line did not go out, with why).
    // From the panel they go out at once, or right after a send in progress;
    // from any other origin they wait in that origin's queue, one line a tick
    // in all, served in turn.
    void SetOutputVoltage(double volts, Origin origin, Done done = {});
    void SetVoltageLimit(double volts, Origin origin, Done done = {});
    void SetCurrentLimit(double amps, Origin origin, Done done = {});
    void SetPowerLimit(double watts, Origin origin, Done done = {});
    // A setpoint as a person types it; refused when it gives no number.
    void SetTyped(setpoint::Kind kind, std::string_view typed, Origin origin, Done done = {});
    // Why a typed setpoint would be refused, whoever sent it: no number, or
    // one above the bench maxima. None when it may go.
    std::optional<std::string> Refusal(setpoint::Kind kind, std::string_view typed) const;
    // Every setpoint from now on is held to them; the encoder's steps are the
    // supply's own and are not.
    void SetMaxima(const safety::Maxima& maxima) { maxima_ = maxima; }
    const safety::Maxima& Maxima() const { return maxima_; }
    // From now on a new output voltage, whoever asks for it, goes out as a
    // ramp at this many V/s, at most a step a tick, the origin answered and
    // settled once the last step is out; none: at once. The encoder's steps
    // stop a ramp, and a new setting replaces it.
    void SetSlew(std::optional<double> voltsPerSecond) { slew_ = voltsPerSecond; }
    std::optional<double> Slew() const { return slew_; }
    // Checked on every reading: once tripped, the output is switched off
    // (origin Protection) and no origin switches it on until it is cleared.
    safety::Protection& Protection() { return protection_; }
    const safety::Protection& Protection() const { return protection_; }
    // While on, a whole delay with the output expected on and no line from
    // a network client switches it off (origin Watchdog), with a line on
    // standard error.
    safety::Watchdog& Watchdog() { return watchdog_; }
    const safety::Watchdog& Watchdog() const { return watchdog_; }
    // A line came from a network client; controls: one that holds the lock.
    void NetworkClientHeard(bool controls = false) { watchdog_.Feed(Now(), controls); }
    // The link's clock, in milliseconds.
    std::uint32_t Now() { return channel_.PortTable().GetCurrentTime(); }
    // The output key toggles: it is sent only when the state expected after
    // the keys in flight differs; refused while no status has been reported.
    void SetOutput(bool on, Origin origin, Done done = {});
    void SetRemote(bool on, Origin origin, Done done = {});
    void Press(Key key, Origin origin, Done done = {});
    void Save(Origin origin, Done done = {});
    // A change refused before it reached the session (out of bounds, the
    // supply in local operation), told as the session's own refusals are.
    void Refused(const Origin& origin, std::string asked, std::string why);
    // How an origin other than the panel's is named in the changes: asked
    // as each of its commands is asked, until the origin is forgotten.
    void Name(const Origin& origin, std::function<std::string()> name);

    // Called once every command the origin asked for so far has gone out (or
    // failed) and a whole cycle that began after the last of them has been
    // decoded: ok when the supply answered in it, a failure ("stale") when it
    // stayed silent, so nothing waits for ever. A network client's line
    // waited on that goes out halfway through a cycle begins a new one at
    // the next tick, so the answer comes one cycle after the line.
    void WhenSettled(Origin origin, Done done);
    // The origin has gone: its waiting commands and waits go with it,
    // unsent and unanswered.
    void Forget(Origin origin);
    // The panel has ended ("Exit"): the lines waiting are dropped, and no
    // tick sends one any more, not even a tick that resumes after it; what is
    // asked from now on goes out only through SendWaitingNow.
    void Ending();
    // The program is ending: nothing goes out any more.
    void Close();
    // For the ending: sends the origin's waiting lines now, in order, each
    // byte waiting at most until withinMs has passed. False when a send is
    // going on (this was called from inside it) and nothing could go.
    bool SendWaitingNow(const Origin& origin, std::uint32_t withinMs);
    std::size_t Waiting() const;

    const Readings& Current() const { return readings_; }
    ExpectedState Expected() const;
    // The port was opened anew: what the supply said before no longer holds.
    void Reopened();

    // Hooks. The view draws each decode and the offline display and says
    // what a person sees of failed sends; readings observers get only what
    // the supply said (a cycle with no reply is no reading) and the offline
    // display. Nothing an observer throws reaches the poll.
    void OnDecoded(std::function<void(const decode::CycleReply&, bool received)> view);
    void OnOffline(std::function<void()> view);
    // After each decode and each offline display, answered or not.
    void OnCycleEnd(std::function<void()> view);
    void OnSendResult(std::function<void(SendKind, std::int16_t result, bool refused)> report);
    void AddReadingsObserver(ReadingsObserver observer);
    // Told each line that went out, and who asked for it.
    void OnSent(std::function<void(const Origin&, const std::string& line)> listener);
    // Told each change asked, and its outcome, before whoever asked it is;
    // Current() still holds the readings from before it.
    void OnChange(std::function<void(const Change&)> listener);

    // Poll state shared by every tick, nested ones included.
    std::int16_t PollStep = 0;
    std::int16_t CycleDone = 0;
    std::int16_t IdleTicks = 0;
    std::string RxDataBuf;  // reply text collected during the current cycle

private:
    // How a command moves the expected state once it has gone out.
    struct Command {
        std::string line;
        Origin origin;
        Done done;
        Effect effect = Effect::None;
        double value = 0;
        std::string asker;
        // Whoever waits for the supply's answer waits for this line; a
        // ramp's steps before its last are not.
        bool awaited = true;
    };
    struct Queue {
        Origin origin;
        std::deque<Command> commands;
    };
    struct Waiter {
        Origin origin;
        Done done;
    };
    struct OriginMark {
        Origin origin;
        int outstanding = 0;
        std::uint64_t lastOut = 0;
    };

    void SetFormatted(setpoint::Kind kind, double value, Origin origin, Done done);
    // A ramp towards volts, when a rate is set and there is a voltage to
    // begin from; done goes with it.
    bool StartRamp(double volts, const Origin& origin, Done& done);
    void StepRamp();
    void EndRamp(const Result& result);
    void Protect();
    void Guard();
    void Ask(Command command);
    void SendPanelKeys();
    void SendOneWaiting();
    void SendFrom(std::size_t queue);
    // Sends the line; true when it went out.
    Result Transmit(Command& command);
    void Decode();
    void GoOffline();
    void Publish();
    void Learn(const std::optional<decode::Status>& status, std::uint64_t began);
    void CheckWaiters(std::optional<std::uint64_t> began, bool answered);
    void Apply(const Command& command, std::uint64_t at);
    void Unask(const Command& command);
    // Unsent: nothing goes out, and the change is told why.
    void Drop(const Command& command, const char* why);
    void Tell(const Change& change);
    // The panel's own key or field by the name given, anyone else by theirs.
    std::string AskerName(const Origin& origin, const char* panelName) const;
    OriginMark& Mark(const Origin& origin);
    std::optional<bool> ExpectedOutput() const;
    bool Waited(const Origin& origin) const;
    std::optional<bool> ExpectedRemote() const;

    COMMIO& channel_;
    Readings readings_;
    ExpectedState expected_;
    safety::Maxima maxima_;
    std::optional<double> slew_;
    safety::Protection protection_{protocol::kMaxOutputVoltage, protocol::kMaxCurrentLimit};
    safety::Watchdog watchdog_;
    struct RampInProgress {
        safety::Ramp ramp;
        Origin origin;
        Done done;
        std::uint64_t id;
    };
    std::optional<RampInProgress> ramp_;
    std::uint64_t ramps_ = 0;
    // Who the ramp step not yet gone out is for; the next waits for it.
    std::optional<Origin> rampStepOf_;

    std::deque<Command> panel_;  // the panel's keys and typed setpoints
    std::vector<Queue> queues_;  // every other origin's, served in turn
    std::size_t nextQueue_ = 0;
    bool sendingWaiting_ = false;
    // A line that someone waits on went out during a cycle: the next tick
    // begins a new one.
    bool restart_ = false;
    bool ending_ = false;
    bool closed_ = false;

    // The line's event count, and the count when the cycle in progress sent
    // its first query; none before it (a cycle joined halfway, a second
    // decode of the same cycle).
    std::uint64_t wireCount_ = 0;
    std::optional<std::uint64_t> cycleBegan_;

    // The output as a status showed it with no output key in doubt (the
    // last whole status is the readings'), and the output keys asked for
    // that no reported status yet answers.
    std::optional<bool> reportedOutput_;
    struct Toggle {
        std::uint64_t at;  // 0 while still waiting to go out
    };
    std::deque<Toggle> outputKeys_;
    std::optional<std::pair<bool, std::uint64_t>> remoteAsked_, fineAsked_;

    std::vector<OriginMark> marks_;
    std::vector<Waiter> waiters_;

    std::function<void(const decode::CycleReply&, bool)> decoded_;
    std::function<void()> offline_;
    std::function<void()> cycleEnd_;
    std::function<void(SendKind, std::int16_t, bool)> sendResult_;
    std::vector<ReadingsObserver> observers_;
    std::vector<std::function<void(const Origin&, const std::string&)>> sent_;
    std::vector<std::function<void(const Change&)>> changes_;
    std::vector<std::pair<Origin, std::function<std::string()>>> names_;
};

}  // namespace supply

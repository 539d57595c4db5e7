// The front panel: polls the supply on timer 1, shows what it answers, and
// sends the supply's keys and typed setpoints.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "panel/tx_error_report.h"
#include "protocol/decode.h"
#include "protocol/protocol.h"
#include "protocol/setpoint.h"
#include "readings/panel_snapshot.h"
#include "toolkit/toolkit.h"

inline constexpr unsigned kPollTimerId = 1;

// The box for a typed setpoint that gives no number that can be sent.
inline constexpr const char* kInvalidValueText = "Invalid value";
inline constexpr const char* kInvalidValueCaption = " Input ";

class CalcDialog : public owl::TDialog {
public:
    CalcDialog(owl::TWindow* parent, owl::TResId resId);
    ~CalcDialog() override;

    void SetupWindow() override;
    void EvTimer(unsigned timerId) override;
    void PowerEnableJob();

    // Response table handlers.
    void Do_Key_U();
    void Do_Key_I();
    void Do_Key_P();
    void Do_Key_UV();
    void Do_Key_N();
    void Do_Key_F();
    void Do_Key_O();
    void Do_Key_Save();
    void Do_Key_PAdd();
    void Do_Key_PSub();
    void Do_Key_PNor();
    void Do_Key_Rem();
    void Do_KeyIn_V();
    void Do_KeyIn_U();
    void Do_KeyIn_I();
    void Do_KeyIn_W();
    void Do_Encoder_ADD();
    void Do_Encoder_DEC();
    void Do_VScr_PAddInc();
    void Do_VScr_PAddDec();
    void Do_VScr_PSubInc();
    void Do_VScr_PSubDec();
    void Do_Exit();
    void Do_SetupCfg();

    static std::span<const owl::ResponseRow<CalcDialog>> ResponseTable();

    // The port was closed and opened again: a failing poll query may report anew.
    void ForgetTxFailure();
    // Called for every send that failed, reported in a box or not.
    void OnTxFailure(std::function<void()> failed) { txReport_.OnFailure(std::move(failed)); }

    // Called with what the panel shows after every decode and every offline
    // display. An observer's exception stops at the panel.
    void AddObserver(PanelObserver observer);
    // What the panel shows now.
    const Readings& Current() const { return readings_; }

    // A tool's command line (no CR LF), sent like a key's command (the same
    // box on failure, the same per-byte limit) between poll ticks: in order,
    // at most one a tick, after the tick's own query and never from a tick
    // nested in a send. sent is called once the line has gone out or failed
    // (with no port open it fails as a key's would). Lines still queued when
    // the panel goes are dropped, their sent not called: the program is ending.
    void QueueCommand(std::string line, std::function<void()> sent);
    // The panel is ending and no tick will come: sends the queued lines now,
    // in order, each byte waiting at most until within has passed. False when
    // a send is going on (this was called from inside it) and nothing could go.
    bool SendQueuedNow(std::chrono::milliseconds within);

    // Told the line of each typed setpoint that went out.
    void OnTypedSetpointSent(std::function<void(const std::string& line)> listener);

    std::int16_t SelU = 0;
    std::int16_t SelI = 0;
    std::int16_t SelP = 0;
    std::int16_t InRemote = 0;  // 1 while the supply last reported remote operation

    // Poll state shared by every tick, nested ones included.
    std::int16_t PollStep = 0;
    std::int16_t CycleDone = 0;
    std::int16_t IdleTicks = 0;
    std::string RxDataBuf;  // reply text collected during the current cycle

    // The display fonts, made when the loop starts. "Exit" releases them
    // before the panel goes: a tick resumed after it finds nothing to draw with.
    void MakeFonts();
    void ReleaseFonts();
    std::unique_ptr<owl::TFont> fontAD;   // large readings
    std::unique_ptr<owl::TFont> fontMAX;  // limits and margins

protected:
    bool Dispatch(int code, int id) override;

private:
    void Decode();
    // Drawn fields, unit lamps, status lamps and remote keys; "ONLINE" when text came.
    void ShowReply(const decode::CycleReply& reply, bool received);
    // The supply has stopped answering.
    void ShowOffline();
    void NotifyObservers();
    void SendQueued();
    const protocol::StepPair& EncoderSteps() const;
    // True when the line went out.
    bool Send(const char* command);
    void SendTyped(int fieldId, setpoint::Kind kind);

    owl::TStatic* frame_;  // the reading-area frame, bound for the panel's life
    TxErrorReport txReport_{*this};
    std::vector<PanelObserver> observers_;
    Readings readings_;
    struct QueuedCommand {
        std::string line;
        std::function<void()> sent;
    };
    std::deque<QueuedCommand> commands_;
    bool sendingQueued_ = false;
    std::function<void(const std::string&)> typedSent_;
};

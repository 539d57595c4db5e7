// The front panel: a view and controller over the supply session. Timer 1
// drives the session's poll; the panel draws what the supply answers and
// hands the session the supply's keys and typed setpoints.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "panel/tx_error_report.h"
#include "protocol/config.h"
#include "protocol/decode.h"
#include "protocol/protocol.h"
#include "protocol/setpoint.h"
#include "readings/panel_snapshot.h"
#include "supply/supply_session.h"
#include "toolkit/toolkit.h"

class CfgDialogData;

inline constexpr unsigned kPollTimerId = 1;

// The box for a typed setpoint that gives no number that can be sent.
inline constexpr const char* kInvalidValueText = "Invalid value";
inline constexpr const char* kInvalidValueCaption = " Input ";
// The output key refused (the output protection has tripped): the reason, under this caption.
inline constexpr const char* kOutputRefusedCaption = " Output ";

class CalcDialog : public owl::TDialog {
public:
    // Setup ("COM port") works on the configuration record and its own fields.
    CalcDialog(owl::TWindow* parent, owl::TResId resId, supply::SupplySession& session, ConfigRecord& config,
               CfgDialogData& setupData);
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
    const Readings& Current() const { return session_.Current(); }
    supply::SupplySession& Session() { return session_; }

    std::int16_t SelU = 0;
    std::int16_t SelI = 0;
    std::int16_t SelP = 0;
    std::int16_t InRemote = 0;  // 1 while the supply last reported remote operation

    // The display fonts, made when the loop starts. "Exit" releases them
    // before the panel goes: a tick resumed after it finds nothing to draw with.
    void MakeFonts();
    void ReleaseFonts();
    std::unique_ptr<owl::TFont> fontAD;   // large readings
    std::unique_ptr<owl::TFont> fontMAX;  // limits and margins

protected:
    bool Dispatch(int code, int id) override;

private:
    // Drawn fields, unit lamps, status lamps and remote keys; "ONLINE" when text came.
    void ShowReply(const decode::CycleReply& reply, bool received);
    // The supply has stopped answering.
    void ShowOffline();
    void NotifyObservers();
    supply::Key EncoderKey(bool up) const;
    void Send(supply::Key key);
    void SendTyped(int fieldId, setpoint::Kind kind);

    supply::SupplySession& session_;
    ConfigRecord& config_;
    CfgDialogData& setupData_;
    owl::TStatic* frame_;  // the reading-area frame, bound for the panel's life
    TxErrorReport txReport_{[this] { MessageBox(kTxErrorText, kTxErrorCaption, owl::MB_ICONEXCLAMATION); }};
    std::vector<PanelObserver> observers_;
};

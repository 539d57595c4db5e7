#include "panel/zeltrik.h"

#include <algorithm>
#include <array>
#include <utility>

#include "resources/panel_1001.h"

using namespace owl;

namespace {

// clang-format off
constexpr std::array<ResponseRow<CalcDialog>, 25> kResponseTable = {{
    {BN_CLICKED, kIdKeyU, &CalcDialog::Do_Key_U},
    {BN_CLICKED, kIdKeyI, &CalcDialog::Do_Key_I},
    {BN_CLICKED, kIdKeyP, &CalcDialog::Do_Key_P},
    {BN_CLICKED, kIdKeyNorm, &CalcDialog::Do_Key_N},
    {BN_CLICKED, kIdKeyFine, &CalcDialog::Do_Key_F},
    {BN_CLICKED, kIdKeyOutput, &CalcDialog::Do_Key_O},
    {BN_CLICKED, kIdKeyUV, &CalcDialog::Do_Key_UV},
    {BN_CLICKED, kIdKeyEnt, &CalcDialog::Do_Key_UV},
    {BN_CLICKED, kIdKeySave, &CalcDialog::Do_Key_Save},
    {BN_CLICKED, kIdKeyMarginPlus, &CalcDialog::Do_Key_PAdd},
    {BN_CLICKED, kIdKeyInV, &CalcDialog::Do_KeyIn_V},
    {BN_CLICKED, kIdKeyInU, &CalcDialog::Do_KeyIn_U},
    {BN_CLICKED, kIdKeyInI, &CalcDialog::Do_KeyIn_I},
    {BN_CLICKED, kIdKeyInP, &CalcDialog::Do_KeyIn_W},
    {BN_CLICKED, kIdKeyMarginMinus, &CalcDialog::Do_Key_PSub},
    {BN_CLICKED, kIdKeyMarginNorm, &CalcDialog::Do_Key_PNor},
    {BN_CLICKED, kIdKeyRemote, &CalcDialog::Do_Key_Rem},
    {BN_CLICKED, kIdKeyExit, &CalcDialog::Do_Exit},
    {BN_CLICKED, kIdKeyComPort, &CalcDialog::Do_SetupCfg},
    {SB_LINEUP, kIdEncoder, &CalcDialog::Do_Encoder_ADD},
    {SB_LINEDOWN, kIdEncoder, &CalcDialog::Do_Encoder_DEC},
    {SB_LINEUP, kIdAdjustMarginPlus, &CalcDialog::Do_VScr_PAddInc},
    {SB_LINEDOWN, kIdAdjustMarginPlus, &CalcDialog::Do_VScr_PAddDec},
    {SB_LINEUP, kIdAdjustMarginMinus, &CalcDialog::Do_VScr_PSubInc},
    {SB_LINEDOWN, kIdAdjustMarginMinus, &CalcDialog::Do_VScr_PSubDec},
}};
// clang-format on

}  // namespace

// Session, configuration record and setup data are held by reference, so they must outlive the
// panel. The callbacks capture this, which ties them to the destructor that takes them back.
CalcDialog::CalcDialog(TWindow* parent, TResId resId, supply::SupplySession& session, ConfigRecord& config,
                       CfgDialogData& setupData)
    : TDialog(parent, resId),
      session_(session),
      config_(config),
      setupData_(setupData),
      frame_(new TStatic(this, kIdFrame, 0)) {
    session_.OnDecoded([this](const decode::CycleReply& reply, bool received) { ShowReply(reply, received); });
    session_.OnOffline([this] { ShowOffline(); });
    session_.OnCycleEnd([this] { NotifyObservers(); });
    session_.OnSendResult(
        [this](supply::SendKind kind, std::int16_t result, bool refused) { txReport_.Sent(kind, result, refused); });
}

// The session can outlive the panel, and its callbacks hold a pointer to it, so each one set in
// the constructor is replaced by an empty function here. A callback added there needs its line
// here too.
CalcDialog::~CalcDialog() {
    if (GetHandle()) KillTimer(GetHandle(), kPollTimerId);
    session_.OnDecoded({});
    session_.OnOffline({});
    session_.OnCycleEnd({});
    session_.OnSendResult({});
}

void CalcDialog::SetupWindow() {
    TDialog::SetupWindow();
    // With no limit selected the encoder moves the output voltage.
    SelU = SelI = SelP = 0;
}

void CalcDialog::EvTimer(unsigned timerId) {
    if (timerId == kPollTimerId) PowerEnableJob();
}

void CalcDialog::PowerEnableJob() { session_.Tick(); }

void CalcDialog::AddObserver(PanelObserver observer) { observers_.push_back(std::move(observer)); }

void CalcDialog::NotifyObservers() {
    // Observers run in the order they were added, and one that throws does not keep the later ones
    // from their turn. An observer must not add another during its call, as a growing vector would
    // invalidate this loop.
    for (const PanelObserver& observer : observers_) {
        try {
            observer(session_.Current());
        } catch (...) {
            // The poll goes on whatever an observer does.
        }
    }
}

std::span<const ResponseRow<CalcDialog>> CalcDialog::ResponseTable() { return kResponseTable; }

// Each scroll control has two rows that differ only in the code, so code and id together pick the
// handler.
bool CalcDialog::Dispatch(int code, int id) { return DispatchResponse(*this, ResponseTable(), code, id); }

void CalcDialog::ForgetTxFailure() { txReport_.Forget(); }

void CalcDialog::Send(supply::Key key) { session_.Press(key, supply::kPanelKey); }

// Sends nothing to the supply: it only picks what the encoder will move. These handlers write all
// three flags each time, so at most one is set afterwards.
void CalcDialog::Do_Key_U() {
    SelU = 1;
    SelI = 0;
    SelP = 0;
}

void CalcDialog::Do_Key_I() {
    SelU = 0;
    SelI = 1;
    SelP = 0;
}

void CalcDialog::Do_Key_P() {
    SelU = 0;
    SelI = 0;
    SelP = 1;
}

void CalcDialog::Do_Key_UV() { SelU = SelI = SelP = 0; }

void CalcDialog::Do_Key_N() { Send(supply::Key::Norm); }
void CalcDialog::Do_Key_F() { Send(supply::Key::Fine); }
void CalcDialog::Do_Key_O() {
    // Passes a callback, which Send does not, so that the session's reason for a refusal reaches
    // the user in a box. Other results show nothing here.
    session_.Press(supply::Key::Output, supply::kPanelKey, [this](const Result& result) {
        if (result.refused()) MessageBox(result.reason().c_str(), kOutputRefusedCaption, MB_ICONEXCLAMATION);
    });
}
void CalcDialog::Do_Key_Save() { Send(supply::Key::Save); }
void CalcDialog::Do_Key_PAdd() { Send(supply::Key::MarginPlus); }
void CalcDialog::Do_Key_PSub() { Send(supply::Key::MarginMinus); }
void CalcDialog::Do_Key_PNor() { Send(supply::Key::MarginNorm); }

// The supply's last status decides: the panel never assumes the toggle worked.
void CalcDialog::Do_Key_Rem() { Send(InRemote ? supply::Key::GoLocal : supply::Key::GoRemote); }

// With SelI at 1 a step up gives CurrentLimitUp; with all three flags at 0 it gives
// OutputVoltageUp. A status without remote clears the flags, so the encoder falls back to the
// output voltage.
supply::Key CalcDialog::EncoderKey(bool up) const {
    using supply::Key;
    if (SelU) return up ? Key::VoltageLimitUp : Key::VoltageLimitDown;
    if (SelI) return up ? Key::CurrentLimitUp : Key::CurrentLimitDown;
    if (SelP) return up ? Key::PowerLimitUp : Key::PowerLimitDown;
    return up ? Key::OutputVoltageUp : Key::OutputVoltageDown;
}

void CalcDialog::Do_Encoder_ADD() { Send(EncoderKey(true)); }
void CalcDialog::Do_Encoder_DEC() { Send(EncoderKey(false)); }
void CalcDialog::Do_VScr_PAddInc() { Send(supply::Key::MarginPlusUp); }
void CalcDialog::Do_VScr_PAddDec() { Send(supply::Key::MarginPlusDown); }
void CalcDialog::Do_VScr_PSubInc() { Send(supply::Key::MarginMinusUp); }
void CalcDialog::Do_VScr_PSubDec() { Send(supply::Key::MarginMinusDown); }

void CalcDialog::SendTyped(int fieldId, setpoint::Kind kind) {
    // One char more than the longest text, for the terminating null: GetWindowText gets the full
    // size and cuts a longer entry to kMaxTyped characters. Zeroed, so a field that cannot be read
    // counts as empty.
    char typed[setpoint::kMaxTyped + 1] = {};
    GetWindowText(GetDlgItem(GetHandle(), fieldId), typed, sizeof typed);
    // What the session refuses (no number, one above the bench maxima) is the
    // panel's to tell; the session tells its listeners so.
    const bool invalid = session_.Refusal(kind, typed).has_value();
    // Comes before the box, because a message box runs its own loop in which poll ticks go on: the
    // session has dealt with the entry before the user has to answer.
    session_.SetTyped(kind, typed, supply::kTypedField);
    if (invalid) MessageBox(kInvalidValueText, kInvalidValueCaption, MB_ICONEXCLAMATION);
}

void CalcDialog::Do_KeyIn_V() { SendTyped(kIdEntryOutputVoltage, setpoint::Kind::OutputVoltage); }
void CalcDialog::Do_KeyIn_U() { SendTyped(kIdEntryVoltageLimit, setpoint::Kind::VoltageLimit); }
void CalcDialog::Do_KeyIn_I() { SendTyped(kIdEntryCurrentLimit, setpoint::Kind::CurrentLimit); }
void CalcDialog::Do_KeyIn_W() { SendTyped(kIdEntryPowerLimit, setpoint::Kind::PowerLimit); }

void CalcDialog::MakeFonts() {
    // Height and width come first: 32 by 16 for the output readings, 24 by 12 for limits and
    // margins. Until this has run both pointers are null, and drawing skips every reading.
    fontAD = std::make_unique<TFont>("Arial", 32, 16, 0, 0, FW_BOLD, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0);
    fontMAX = std::make_unique<TFont>("Arial", 24, 12, 0, 0, FW_BOLD, 0, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0);
}

void CalcDialog::ReleaseFonts() {
    fontAD.reset();
    fontMAX.reset();
}

// A tick suspended in a send may still resume after this; drawing checks the
// fonts and the window, so it finds nothing to draw with.
void CalcDialog::Do_Exit() {
    ReleaseFonts();
    // Told before CmOk ends the dialog, while the callbacks set in the constructor are still in
    // place.
    session_.Ending();
    CmOk();
}

#include "panel/zeltrik.h"

#include <algorithm>
#include <array>
#include <utility>

#include "link/commio.h"
#include "resources/panel_1001.h"

using namespace owl;

namespace {

// Nothing for a while: the supply is taken for gone and the offline display drawn.
constexpr std::int16_t kIdleLimit = 30;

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

CalcDialog::CalcDialog(TWindow* parent, TResId resId)
    : TDialog(parent, resId), frame_(new TStatic(this, kIdFrame, 0)) {}

CalcDialog::~CalcDialog() {
    if (GetHandle()) KillTimer(GetHandle(), kPollTimerId);
}

void CalcDialog::SetupWindow() {
    TDialog::SetupWindow();
    SelU = SelI = SelP = 0;
}

void CalcDialog::EvTimer(unsigned timerId) {
    if (timerId == kPollTimerId) PowerEnableJob();
}

// Ticks nested in this tick's send share PollStep, CycleDone and RxDataBuf with
// it: they advance the step, and one that ends the cycle makes this tick decode too.
void CalcDialog::PowerEnableJob() {
    CycleDone = 0;
    if (static_cast<std::size_t>(PollStep) < protocol::kQueries.size()) {
        txReport_.Query(Com2.TxString(protocol::kQueries[static_cast<std::size_t>(PollStep)], 1));
        ++PollStep;
    } else {
        CycleDone = 1;
        PollStep = 0;
    }
    SendQueued();

    RxRead();
    if (Com2.RxCnt > 0)
        decode::AppendReceived(RxDataBuf, std::string_view(Com2.RxBuf, static_cast<std::size_t>(Com2.RxCnt)));
    else
        ++IdleTicks;

    if (CycleDone == 0) {
        ++IdleTicks;
        if (IdleTicks > kIdleLimit) {
            ShowOffline();
            IdleTicks = 0;
            RxDataBuf.clear();
            NotifyObservers();
        }
        return;
    }
    Decode();
}

void CalcDialog::Decode() {
    const bool received = !RxDataBuf.empty();
    ShowReply(decode::DecodeCycle(RxDataBuf), received);
    // Only an answer says the supply is there.
    if (received) IdleTicks = 0;
    RxDataBuf.clear();
    NotifyObservers();
}

void CalcDialog::AddObserver(PanelObserver observer) { observers_.push_back(std::move(observer)); }

void CalcDialog::NotifyObservers() {
    for (const PanelObserver& observer : observers_) {
        try {
            observer(readings_);
        } catch (...) {
            // The poll goes on whatever an observer does.
        }
    }
}

std::span<const ResponseRow<CalcDialog>> CalcDialog::ResponseTable() { return kResponseTable; }

bool CalcDialog::Dispatch(int code, int id) { return DispatchResponse(*this, ResponseTable(), code, id); }

void CalcDialog::ForgetTxFailure() { txReport_.Forget(); }

bool CalcDialog::Send(const char* command) {
    const std::int16_t result = Com2.TxString(command, 1);
    txReport_.Command(result);
    return result == 0;
}

void CalcDialog::QueueCommand(std::string line, std::function<void()> sent) {
    commands_.push_back({std::move(line), std::move(sent)});
}

// A tick nested in a send would have its line refused, and one nested in a
// queued line's send or box would overtake it: neither sends.
void CalcDialog::SendQueued() {
    if (commands_.empty() || sendingQueued_ || Com2.InTXString == 1) return;
    sendingQueued_ = true;
    QueuedCommand command = std::move(commands_.front());
    commands_.pop_front();
    Send(command.line.c_str());
    sendingQueued_ = false;
    if (command.sent) command.sent();
}

bool CalcDialog::SendQueuedNow(std::chrono::milliseconds within) {
    const auto end = std::chrono::steady_clock::now() + within;
    const std::uint32_t timeout = Com2.TxTimeout;
    while (!commands_.empty()) {
        if (sendingQueued_ || Com2.InTXString == 1) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        // A line that cannot go holds the ending no longer than the time given.
        Com2.TxTimeout = std::min(timeout, static_cast<std::uint32_t>(left.count()));
        SendQueued();
        Com2.TxTimeout = timeout;
    }
    return true;
}

void CalcDialog::OnTypedSetpointSent(std::function<void(const std::string& line)> listener) {
    typedSent_ = std::move(listener);
}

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

void CalcDialog::Do_Key_N() { Send(protocol::kKeyNorm); }
void CalcDialog::Do_Key_F() { Send(protocol::kKeyFine); }
void CalcDialog::Do_Key_O() { Send(protocol::kKeyOutput); }
void CalcDialog::Do_Key_Save() { Send(protocol::kSave); }
void CalcDialog::Do_Key_PAdd() { Send(protocol::kKeyMarginPlus); }
void CalcDialog::Do_Key_PSub() { Send(protocol::kKeyMarginMinus); }
void CalcDialog::Do_Key_PNor() { Send(protocol::kKeyMarginNorm); }

// The supply's last status decides: the panel never assumes the toggle worked.
void CalcDialog::Do_Key_Rem() { Send(InRemote ? protocol::kGoLocal : protocol::kGoRemote); }

const protocol::StepPair& CalcDialog::EncoderSteps() const {
    if (SelU) return protocol::kStepVoltageLimit;
    if (SelI) return protocol::kStepCurrentLimit;
    if (SelP) return protocol::kStepPowerLimit;
    return protocol::kStepOutputVoltage;
}

void CalcDialog::Do_Encoder_ADD() { Send(EncoderSteps().up); }
void CalcDialog::Do_Encoder_DEC() { Send(EncoderSteps().down); }
void CalcDialog::Do_VScr_PAddInc() { Send(protocol::kStepMarginPlus.up); }
void CalcDialog::Do_VScr_PAddDec() { Send(protocol::kStepMarginPlus.down); }
void CalcDialog::Do_VScr_PSubInc() { Send(protocol::kStepMarginMinus.up); }
void CalcDialog::Do_VScr_PSubDec() { Send(protocol::kStepMarginMinus.down); }

void CalcDialog::SendTyped(int fieldId, setpoint::Kind kind) {
    char typed[setpoint::kMaxTyped + 1] = {};
    GetWindowText(GetDlgItem(GetHandle(), fieldId), typed, sizeof typed);
    const std::optional<std::string> command = setpoint::CommandFor(kind, typed);
    if (!command) {
        MessageBox(kInvalidValueText, kInvalidValueCaption, MB_ICONEXCLAMATION);
        return;
    }
    if (Send(command->c_str()) && typedSent_) typedSent_(*command);
}

void CalcDialog::Do_KeyIn_V() { SendTyped(kIdEntryOutputVoltage, setpoint::Kind::OutputVoltage); }
void CalcDialog::Do_KeyIn_U() { SendTyped(kIdEntryVoltageLimit, setpoint::Kind::VoltageLimit); }
void CalcDialog::Do_KeyIn_I() { SendTyped(kIdEntryCurrentLimit, setpoint::Kind::CurrentLimit); }
void CalcDialog::Do_KeyIn_W() { SendTyped(kIdEntryPowerLimit, setpoint::Kind::PowerLimit); }

void CalcDialog::MakeFonts() {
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
    CmOk();
}

// The "COM port" key: runs "Setup Config" and puts its choice into force.
#include <string>

#include "diagnostics/diagnose.h"
#include "link/commio.h"
#include "panel/open_failure_box.h"
#include "panel/timer_failure_box.h"
#include "panel/zeltrik.h"
#include "protocol/config.h"
#include "resources/setup_1002.h"
#include "setup/config_dlg_data.h"
#include "setup/setcfg.h"

using namespace owl;

void CalcDialog::Do_SetupCfg() {
    CfgDialog dialog(this, kSetupResourceId);
    dialog.CfgPtr = config_.words;
    dialog.SetTransferBuffer(&setupData_);
    if (dialog.Execute() != IDOK) return;

    // Port, then timer, then file: each step goes on whatever the one before did.
    KillTimer(GetHandle(), kPollTimerId);
    ClosePort(session_.Channel());
    ShowOpenFailure(OpenPortByIndex(session_.Channel(), config_[0]), this);
    // Another port may have another supply behind it: what the old one said no longer counts.
    session_.Reopened();
    ForgetTxFailure();
    config_[1] = kStoredPeriodIndex;
    const auto elapseMs = static_cast<unsigned>(TimerElapseMs(config_[1]));
    if (SetTimer(GetHandle(), kPollTimerId, elapseMs, nullptr) == 0) {
        MessageBox(kTimerFailureText, kTimerFailureCaption, MB_OK);
        CloseWindow(IDCANCEL);
    }
    if (!NamesPort(config_[0])) {
        // An index outside COM1..COM4 would stick in the file for every later start.
        Diagnose(std::string("no port chosen in Setup; ") + kConfigFileName + " left as it was");
    } else if (!WriteConfigFile(kConfigFileName, config_.words)) {
        // Titled after the dialog whose choice could not be kept.
        const std::string text = std::string("Cannot save ") + kConfigFileName;
        MessageBox(text.c_str(), kSetupTemplate.caption, MB_ICONEXCLAMATION);
    }
}

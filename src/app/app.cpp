#include "app/app.h"

#include "link/commio.h"
#include "panel/open_failure_box.h"
#include "panel/timer_failure_box.h"
#include "panel/zeltrik.h"
#include "protocol/config.h"
#include "resources/icon_1010.h"
#include "resources/panel_1001.h"
#include "setup/config_dlg_data.h"
#include "toolkit/toolkit_services.h"
#include "version/identity.h"

using namespace owl;

namespace {

// WS_VISIBLE | WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX: fixed size, no maximize box.
constexpr std::uint32_t kFrameStyle = 0x108A0000;
static_assert(kFrameStyle == (WS_VISIBLE | WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX));

// Opens the configured port and starts the poll ticks; false when no timer could be had.
bool StartPolling(COMMIO& channel, TWindow* frame, CalcDialog& panel, std::int16_t portIndex,
                  std::int16_t periodIndex) {
    ShowOpenFailure(OpenPortByIndex(channel, portIndex), frame);
    return SetTimer(panel.GetHandle(), kPollTimerId, static_cast<unsigned>(TimerElapseMs(periodIndex)), nullptr) != 0;
}

}  // namespace

PollStart ReadPollStart(ConfigRecord& config) {
    // An empty file holds no choice: it counts as no file.
    if (ReadConfigFile(kConfigFileName, config.words) <= 0) return {kDefaultPortIndex, kDefaultPeriodIndex, false};
    config[1] = kStoredPeriodIndex;
    return {config[0], config[1], true};
}

void HelloApp::InitMainWindow() {
    MyDialog = new CalcDialog(nullptr, kPanelResourceId, Session, ConfigData, ConfigDlgData);
    MyWin = new TFrameWindow(nullptr, kProduct, MyDialog, true);
    MyWin->Attr.Style = kFrameStyle;
    SetMainWindow(MyWin);
    MyWin->SetIcon(kIconResourceId);
}

int HelloApp::MessageLoop() {
    MyDialog->MakeFonts();

    const PollStart start = ReadPollStart(ConfigData);
    // Setup opens on the choice in force.
    if (start.fromFile) {
        ConfigDlgData.ComPortList.Select(start.portIndex);
        ConfigDlgData.UpdateList.Select(start.periodIndex);
    }
    if (!StartPolling(Com2, MyWin, *MyDialog, start.portIndex, start.periodIndex)) {
        MessageBox(MyWin->GetHandle(), kTimerFailureText, kTimerFailureCaption, MB_ICONEXCLAMATION);
        MyDialog->CloseWindow(IDCANCEL);
    }

    while (!Services.PumpMessages(-1)) {
    }
    Session.Close();
    if (Com2.CommId >= 0) ClosePort(Com2);
    // Every way out ends here; "Exit" may have released them already.
    MyDialog->ReleaseFonts();
    // 1 however the run ends, as the original's: scripts written around it test for that value.
    return 1;
}

int OwlMain(CommPort& port, ToolkitServices& toolkit) {
    HelloApp app(port, toolkit);
    return app.Run();
}

// The application: builds the panel in its frame, starts it up and runs the loop.
#pragma once

#include <cstdint>

#include "link/commio.h"
#include "protocol/config.h"
#include "setup/config_dlg_data.h"
#include "supply/supply_session.h"
#include "toolkit/toolkit.h"
#include "toolkit/toolkit_services.h"

class CalcDialog;

// The port and the update period a run starts with.
struct PollStart {
    std::int16_t portIndex;
    std::int16_t periodIndex;
    bool fromFile;
};
// From ZELTRIK.CFG into the configuration record; the defaults when there is no file.
PollStart ReadPollStart(ConfigRecord& config);

class HelloApp : public owl::TApplication {
public:
    // Both outlive the application.
    HelloApp(CommPort& port, owl::ToolkitServices& toolkit) : Services(toolkit), Com2(port, toolkit) {}

    owl::ToolkitServices& Services;
    // The channel to the supply, which the session talks through.
    COMMIO Com2;
    ConfigRecord ConfigData;
    CfgDialogData ConfigDlgData;
    supply::SupplySession Session{Com2};
    CalcDialog* MyDialog = nullptr;
    // The frame around the panel, once InitMainWindow has made it.
    owl::TFrameWindow* MyWin = nullptr;

protected:
    void InitMainWindow() override;
    int MessageLoop() override;
};

// The panel alone, as the original ran it.
int OwlMain(CommPort& port, owl::ToolkitServices& toolkit);

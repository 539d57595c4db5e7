// The application: builds the panel in its frame, starts it up and runs the loop.
#pragma once

#include <cstdint>

#include "link/commio.h"
#include "protocol/config.h"
#include "setup/config_dlg_data.h"
#include "supply/supply_session.h"
#include "toolkit/toolkit.h"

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

int OwlMain(int argc, char* argv[]);

// The application: builds the panel in its frame, starts it up and runs the loop.
#pragma once

#include "link/commio.h"
#include "supply/supply_session.h"
#include "toolkit/toolkit.h"

class CalcDialog;

extern owl::TFrameWindow* MyWin;

class HelloApp : public owl::TApplication {
public:
    supply::SupplySession Session{Com2};
    CalcDialog* MyDialog = nullptr;

protected:
    void InitMainWindow() override;
    int MessageLoop() override;
};

int OwlMain(int argc, char* argv[]);

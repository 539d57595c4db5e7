// "Setup Config": chooses the serial port.
#pragma once

#include <cstdint>

#include "toolkit/toolkit.h"

class CfgDialog : public owl::TDialog {
public:
    CfgDialog(owl::TWindow* parent, owl::TResId resId);

    void Do_IDOK();

    owl::TComboBox* ComPortBox;
    owl::TComboBox* UpdateBox;
    // Not owned. Must point to at least two values before OK is clicked, as Do_IDOK writes both.
    std::int16_t* CfgPtr = nullptr;

protected:
    bool Dispatch(int code, int id) override;
};

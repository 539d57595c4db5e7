// "Setup Config": chooses the serial port.
#pragma once

#include <cstdint>

#include "toolkit/toolkit.h"

// Declares a dialog with two combo boxes, a pointer to 16-bit values that starts null, and its own
// Dispatch.
class CfgDialog : public TDialog {
public:
    CfgDialog(TWindow* parent, TResId resId);

    void Do_IDOK();

    TComboBox* ComPortBox;
    TComboBox* UpdateBox;
    std::int16_t* CfgPtr = nullptr;

protected:
    bool Dispatch(int code, int id) override;
};

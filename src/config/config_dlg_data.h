// The Setup dialog's transfer record and its global instance.
#pragma once

#include "toolkit/toolkit.h"

class CfgDialogData : public TTransferRecord {
public:
    CfgDialogData();
    std::vector<TComboBoxData*> Fields() override { return {&ComPortList, &UpdateList}; }

    TComboBoxData ComPortList;
    TComboBoxData UpdateList;
};

extern CfgDialogData ConfigDlgData;

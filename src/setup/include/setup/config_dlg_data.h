// The Setup dialog's transfer record.
#pragma once

#include "toolkit/toolkit.h"

class CfgDialogData : public owl::TTransferRecord {
public:
    CfgDialogData();
    // Port first, then period: the order in which CfgDialog creates its combo boxes.
    std::vector<owl::TComboBoxData*> Fields() override { return {&ComPortList, &UpdateList}; }

    owl::TComboBoxData ComPortList;
    owl::TComboBoxData UpdateList;
};

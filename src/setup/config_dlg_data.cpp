/*
 * Fills the Setup dialog's two lists, four ports and six update periods, and preselects COM 2 and
 * 1.0 SEC.
 */
#include "setup/config_dlg_data.h"

CfgDialogData::CfgDialogData() {
    for (const char* port : {"COM 1", "COM 2", "COM 3", "COM 4"}) ComPortList.AddString(port);
    ComPortList.SelectString("COM 2");
    for (const char* period : {"0.5 SEC", "1.0 SEC", "1.5 SEC", "2.0 SEC", "2.5 SEC", "3.0 SEC"})
        UpdateList.AddString(period);
    UpdateList.SelectString("1.0 SEC");
}

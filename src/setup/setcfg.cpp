/*
 * Runs the Setup dialog: the response table routes a click on OK to Do_IDOK, which stores both
 * selections through CfgPtr before handing over to CmOk.
 */
#include "setup/setcfg.h"

#include "resources/setup_1002.h"

using namespace owl;

namespace {
constexpr unsigned kSelTextLength = 20;

constexpr ResponseRow<CfgDialog> kResponseTable[] = {
    {BN_CLICKED, IDOK, &CfgDialog::Do_IDOK},
};
}  // namespace

CfgDialog::CfgDialog(TWindow* parent, TResId resId)
    : TDialog(parent, resId),
      ComPortBox(new TComboBox(this, kIdSetupPortList, kSelTextLength)),
      UpdateBox(new TComboBox(this, kIdSetupPeriodList, kSelTextLength)) {}

bool CfgDialog::Dispatch(int code, int id) { return DispatchResponse<CfgDialog>(*this, kResponseTable, code, id); }

void CfgDialog::Do_IDOK() {
    // The list position is stored, not the text, so its meaning depends on the entries' order.
    CfgPtr[0] = static_cast<std::int16_t>(ComPortBox->GetSelIndex());
    CfgPtr[1] = static_cast<std::int16_t>(UpdateBox->GetSelIndex());
    CmOk();
}

// Dialog template 1002: "Setup Config". The update-period controls take part in
// the transfer but are never shown.
#include "resources/setup_1002.h"

namespace {
// clang-format off
constexpr ControlTemplate kControls[] = {
    {kIdSetupOk, ControlKind::DefaultKey, "OK", 86, 69, 36, 15, true},
    {kIdSetupCancel, ControlKind::Key, "Cancel", 131, 69, 37, 14, true},
    {kIdSetupPortList, ControlKind::ComboBox, "", 26, 34, 43, 54, true},
    {kIdSetupPortGroup, ControlKind::GroupBox, "COM Port", 13, 14, 70, 48, true},
    {kIdSetupPeriodList, ControlKind::ComboBox, "", 123, 33, 42, 54, false, false},
    {kIdSetupPeriodGroup, ControlKind::GroupBox, "Display Update ", 92, 14, 81, 47, false, false},
    {kNoId, ControlKind::Label, "Every", 99, 35, 21, 8, false, false},
};
// clang-format on
}  // namespace

const DialogTemplate kSetupTemplate = {kSetupResourceId, "Setup Config", 60, 49, 179, 93, kControls};

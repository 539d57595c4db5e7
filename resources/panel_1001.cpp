// Dialog template 1001: the front panel, its 67 controls in creation order.
#include "resources/panel_1001.h"

namespace {
// clang-format off
constexpr ControlTemplate kControls[] = {
    {kIdKeyU, ControlKind::Key, "U", 158, 44, 19, 14, false},  // select the voltage limit for the encoder
    {kIdKeyUV, ControlKind::Key, "U", 182, 44, 19, 14, false},  // encoder back to the output voltage
    {kIdKeyNorm, ControlKind::Key, "N", 206, 44, 19, 14, false},  // one-command key
    {kIdKeyI, ControlKind::Key, "I", 158, 63, 19, 14, false},  // select the current limit for the encoder
    {kIdKeyEnt, ControlKind::Key, "ENT", 182, 63, 19, 14, false},  // encoder back to the output voltage
    {kIdKeyFine, ControlKind::Key, "F", 206, 63, 19, 14, false},  // one-command key
    {kIdKeyP, ControlKind::Key, "P", 158, 82, 19, 14, false},  // select the power limit for the encoder
    {kIdKeyCE, ControlKind::Key, "CE", 182, 82, 19, 14, false},  // no action; never enabled
    {kIdKeyLock, ControlKind::Key, "L", 206, 82, 19, 14, false},  // no action; never enabled
    {kIdKeyOutput, ControlKind::Key, "I/O", 158, 110, 19, 14, false},  // one-command key
    {kIdKeyRemote, ControlKind::Key, "REM", 182, 110, 19, 14, true},  // remote on/off
    {kIdKeyComPort, ControlKind::Key, "COM port", 238, 110, 35, 14, true},  // opens the Setup dialog
    {kIdKeyExit, ControlKind::Key, "Exit", 238, 131, 35, 14, true},  // ends the program
    {kIdEncoder, ControlKind::Stepper, "", 249, 48, 24, 23, false},  // the encoder
    {kIdFrame, ControlKind::Frame, " ", 10, 35, 140, 111, true},  // frame around the reading area
    {kIdVoltage, ControlKind::Display, " ", 16, 43, 43, 23, true},  // output voltage reading, drawn with `fontAD`
    {kIdCurrent, ControlKind::Display, " ", 16, 73, 43, 23, true},  // output current reading, drawn with `fontAD`
    {kIdPower, ControlKind::Display, " ", 16, 103, 43, 22, true},  // output power reading, drawn with `fontAD`
    {kIdLampRemote, ControlKind::Label, "remote", 23, 130, 24, 8, true},  // status lamp
    {kIdLampLocked, ControlKind::Label, "locked", 63, 130, 24, 8, true},  // status lamp
    {kIdLampOvertemp, ControlKind::Label, "overtemp", 106, 115, 31, 8, true},  // status lamp
    {kNoId, ControlKind::Label, "output", 110, 123, 24, 8, true},  // caption of the on/off lamps
    {kIdLampOn, ControlKind::Label, "on", 106, 132, 8, 9, true},  // status lamp
    {kNoId, ControlKind::Label, "/", 118, 132, 5, 9, true},  // separator
    {kIdLampOff, ControlKind::Label, "off", 124, 133, 13, 9, true},  // status lamp
    {kNoId, ControlKind::Label, "U-const", 77, 57, 31, 8, true},  // label
    {kNoId, ControlKind::Label, "I-const", 79, 71, 31, 8, true},  // label
    {kNoId, ControlKind::Label, "P-const", 77, 86, 31, 8, true},  // label
    {kNoId, ControlKind::Label, "LIMITS", 106, 42, 31, 8, true},  // heading of the limit readouts
    {kIdVoltageLimit, ControlKind::Display, " ", 106, 54, 23, 15, true},  // voltage limit, drawn with `fontMAX`
    {kIdLampV, ControlKind::Label, "V", 137, 58, 7, 9, true},  // unit of the voltage limit; selection lamp
    {kIdCurrentLimit, ControlKind::Display, " ", 106, 75, 28, 15, true},  // current limit, drawn with `fontMAX`
    {kIdLampA, ControlKind::Label, "A", 138, 79, 7, 9, true},  // unit of the current limit; selection lamp
    {kIdPowerLimit, ControlKind::Display, " ", 106, 96, 28, 15, true},  // power limit, drawn with `fontMAX`
    {kIdLampW, ControlKind::Label, "W", 138, 100, 7, 9, true},  // unit of the power limit; selection lamp
    {kNoId, ControlKind::Label, "V", 63, 49, 7, 9, true},  // unit of the output voltage
    {kNoId, ControlKind::Label, "A", 63, 80, 7, 9, true},  // unit of the output current
    {kNoId, ControlKind::Label, "W", 63, 109, 7, 9, true},  // unit of the output power
    {kNoId, ControlKind::Label, "Output", 158, 101, 25, 8, true},  // heading of "I/O" and "REM"
    {kNoId, ControlKind::Label, "LIMITS", 156, 31, 25, 8, true},  // heading of the keypad's first column
    {kNoId, ControlKind::Label, "norm", 228, 47, 17, 9, true},  // legend of "N"
    {kNoId, ControlKind::Label, "fine", 229, 65, 17, 9, true},  // legend of "F"
    {kNoId, ControlKind::Label, "lock", 229, 81, 17, 9, true},  // legend of "L"
    {kNoId, ControlKind::Label, "(unlock)", 228, 90, 26, 9, true},  // legend of "L"
    {kIdLampOnline, ControlKind::Label, "ONLINE", 160, 135, 31, 8, false},  // status lamp
    {kNoId, ControlKind::Label, "Increment", 244, 33, 36, 8, true},  // heading of the encoder
    {kIdLampFine, ControlKind::Label, "fine", 82, 43, 12, 8, true},  // status lamp
    {kIdKeyMarginPlus, ControlKind::Key, "%+", 160, 9, 19, 14, false},  // margin key
    {kIdKeyMarginNorm, ControlKind::Key, "Nor.", 189, 9, 19, 14, false},  // margin key
    {kIdKeyMarginMinus, ControlKind::Key, "%-", 218, 9, 19, 14, false},  // margin key
    {kIdMarginPlus, ControlKind::Display, " ", 39, 13, 23, 15, true},  // plus margin, drawn with `fontMAX`
    {kIdMarginMinus, ControlKind::Display, " ", 95, 13, 22, 15, true},  // minus margin, drawn with `fontMAX`
    {kIdAdjustMarginPlus, ControlKind::Stepper, "", 66, 6, 9, 22, false},  // adjuster of the plus margin
    {kIdAdjustMarginMinus, ControlKind::Stepper, "", 121, 6, 9, 22, false},  // adjuster of the minus margin
    {kNoId, ControlKind::Label, "%+", 45, 3, 17, 9, true},  // heading of the plus margin
    {kNoId, ControlKind::Label, "%-", 100, 3, 17, 9, true},  // heading of the minus margin
    {kIdKeySave, ControlKind::Key, "Save", 196, 132, 30, 14, false},  // one-command key
    {kIdEntryOutputVoltage, ControlKind::Entry, "", 16, 165, 22, 12, true},  // typed output voltage
    {kIdEntryVoltageLimit, ControlKind::Entry, "", 100, 169, 16, 12, true},  // typed voltage limit
    {kIdEntryCurrentLimit, ControlKind::Entry, "", 144, 169, 18, 12, true},  // typed current limit
    {kIdEntryPowerLimit, ControlKind::Entry, "", 191, 169, 18, 12, true},  // typed power limit
    {kIdGroupLimit, ControlKind::GroupBox, " Limit", 86, 155, 150, 33, true},  // frames the limit fields and their keys
    {kIdGroupOutputVoltage, ControlKind::GroupBox, "Output Voltage", 8, 153, 56, 31, true},  // frames the output voltage field and its key
    {kIdKeyInU, ControlKind::Key, "U", 118, 169, 14, 12, true},  // entry key: sends the voltage limit field
    {kIdKeyInI, ControlKind::Key, "I", 165, 168, 13, 13, true},  // entry key: sends the current limit field
    {kIdKeyInP, ControlKind::Key, "P", 211, 168, 13, 13, true},  // entry key: sends the power limit field
    {kIdKeyInV, ControlKind::Key, "V", 42, 165, 14, 12, true},  // entry key: sends the output voltage field
};
// clang-format on
}  // namespace

const DialogTemplate kPanelTemplate = {kPanelResourceId, "", 14, -1, 286, 195, kControls};

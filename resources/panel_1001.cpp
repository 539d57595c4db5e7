// Dialog template 1001: the front panel, its 67 controls in creation order.
#include "resources/panel_1001.h"

namespace {
// clang-format off
constexpr ControlTemplate kControls[] = {
    {101, ControlKind::Key, "U", 158, 44, 19, 14, false},  // select the voltage limit for the encoder
    {121, ControlKind::Key, "U", 182, 44, 19, 14, false},  // encoder back to the output voltage
    {109, ControlKind::Key, "N", 206, 44, 19, 14, false},  // one-command key
    {102, ControlKind::Key, "I", 158, 63, 19, 14, false},  // select the current limit for the encoder
    {106, ControlKind::Key, "ENT", 182, 63, 19, 14, false},  // encoder back to the output voltage
    {110, ControlKind::Key, "F", 206, 63, 19, 14, false},  // one-command key
    {103, ControlKind::Key, "P", 158, 82, 19, 14, false},  // select the power limit for the encoder
    {107, ControlKind::Key, "CE", 182, 82, 19, 14, false},  // no action; never enabled
    {111, ControlKind::Key, "L", 206, 82, 19, 14, false},  // no action; never enabled
    {115, ControlKind::Key, "I/O", 158, 110, 19, 14, false},  // one-command key
    {112, ControlKind::Key, "REM", 182, 110, 19, 14, true},  // remote on/off
    {113, ControlKind::Key, "COM port", 238, 110, 35, 14, true},  // opens the Setup dialog
    {130, ControlKind::Key, "Exit", 238, 131, 35, 14, true},  // ends the program
    {104, ControlKind::Stepper, "", 249, 48, 24, 23, false},  // the encoder
    {200, ControlKind::Frame, " ", 10, 35, 140, 111, true},  // frame around the reading area
    {2015, ControlKind::Display, " ", 16, 43, 43, 23, true},  // output voltage reading, drawn with `fontAD`
    {2013, ControlKind::Display, " ", 16, 73, 43, 23, true},  // output current reading, drawn with `fontAD`
    {2014, ControlKind::Display, " ", 16, 103, 43, 22, true},  // output power reading, drawn with `fontAD`
    {2006, ControlKind::Label, "remote", 23, 130, 24, 8, true},  // status lamp
    {2007, ControlKind::Label, "locked", 63, 130, 24, 8, true},  // status lamp
    {2008, ControlKind::Label, "overtemp", 106, 115, 31, 8, true},  // status lamp
    {kNoId, ControlKind::Label, "output", 110, 123, 24, 8, true},  // caption of the on/off lamps
    {2010, ControlKind::Label, "on", 106, 132, 8, 9, true},  // status lamp
    {kNoId, ControlKind::Label, "/", 118, 132, 5, 9, true},  // separator
    {2009, ControlKind::Label, "off", 124, 133, 13, 9, true},  // status lamp
    {kNoId, ControlKind::Label, "U-const", 77, 57, 31, 8, true},  // label
    {kNoId, ControlKind::Label, "I-const", 79, 71, 31, 8, true},  // label
    {kNoId, ControlKind::Label, "P-const", 77, 86, 31, 8, true},  // label
    {kNoId, ControlKind::Label, "LIMITS", 106, 42, 31, 8, true},  // heading of the limit readouts
    {2001, ControlKind::Display, " ", 106, 54, 23, 15, true},  // voltage limit, drawn with `fontMAX`
    {2011, ControlKind::Label, "V", 137, 58, 7, 9, true},  // unit of 2001; selection lamp
    {2002, ControlKind::Display, " ", 106, 75, 28, 15, true},  // current limit, drawn with `fontMAX`
    {2012, ControlKind::Label, "A", 138, 79, 7, 9, true},  // unit of 2002; selection lamp
    {2003, ControlKind::Display, " ", 106, 96, 28, 15, true},  // power limit, drawn with `fontMAX`
    {2004, ControlKind::Label, "W", 138, 100, 7, 9, true},  // unit of 2003; selection lamp
    {kNoId, ControlKind::Label, "V", 63, 49, 7, 9, true},  // unit of 2015
    {kNoId, ControlKind::Label, "A", 63, 80, 7, 9, true},  // unit of 2013
    {kNoId, ControlKind::Label, "W", 63, 109, 7, 9, true},  // unit of 2014
    {kNoId, ControlKind::Label, "Output", 158, 101, 25, 8, true},  // heading of keys 115 and 112
    {kNoId, ControlKind::Label, "LIMITS", 156, 31, 25, 8, true},  // heading of the keypad's first column
    {kNoId, ControlKind::Label, "norm", 228, 47, 17, 9, true},  // legend of key 109
    {kNoId, ControlKind::Label, "fine", 229, 65, 17, 9, true},  // legend of key 110
    {kNoId, ControlKind::Label, "lock", 229, 81, 17, 9, true},  // legend of key 111
    {kNoId, ControlKind::Label, "(unlock)", 228, 90, 26, 9, true},  // legend of key 111
    {2005, ControlKind::Label, "ONLINE", 160, 135, 31, 8, false},  // status lamp
    {kNoId, ControlKind::Label, "Increment", 244, 33, 36, 8, true},  // heading of the encoder
    {105, ControlKind::Label, "fine", 82, 43, 12, 8, true},  // status lamp
    {108, ControlKind::Key, "%+", 160, 9, 19, 14, false},  // margin key
    {114, ControlKind::Key, "Nor.", 189, 9, 19, 14, false},  // margin key
    {116, ControlKind::Key, "%-", 218, 9, 19, 14, false},  // margin key
    {117, ControlKind::Display, " ", 39, 13, 23, 15, true},  // plus margin, drawn with `fontMAX`
    {118, ControlKind::Display, " ", 95, 13, 22, 15, true},  // minus margin, drawn with `fontMAX`
    {119, ControlKind::Stepper, "", 66, 6, 9, 22, false},  // adjuster of the plus margin
    {120, ControlKind::Stepper, "", 121, 6, 9, 22, false},  // adjuster of the minus margin
    {kNoId, ControlKind::Label, "%+", 45, 3, 17, 9, true},  // heading of 117
    {kNoId, ControlKind::Label, "%-", 100, 3, 17, 9, true},  // heading of 118
    {122, ControlKind::Key, "Save", 196, 132, 30, 14, false},  // one-command key
    {123, ControlKind::Entry, "", 16, 165, 22, 12, true},  // typed output voltage
    {124, ControlKind::Entry, "", 100, 169, 16, 12, true},  // typed voltage limit
    {125, ControlKind::Entry, "", 144, 169, 18, 12, true},  // typed current limit
    {126, ControlKind::Entry, "", 191, 169, 18, 12, true},  // typed power limit
    {127, ControlKind::GroupBox, " Limit", 86, 155, 150, 33, true},  // frames fields 124 to 126 and their keys
    {128, ControlKind::GroupBox, "Output Voltage", 8, 153, 56, 31, true},  // frames field 123 and its key
    {129, ControlKind::Key, "U", 118, 169, 14, 12, true},  // entry key: sends field 124
    {131, ControlKind::Key, "I", 165, 168, 13, 13, true},  // entry key: sends field 125
    {132, ControlKind::Key, "P", 211, 168, 13, 13, true},  // entry key: sends field 126
    {133, ControlKind::Key, "V", 42, 165, 14, 12, true},  // entry key: sends field 123
};
// clang-format on
}  // namespace

const DialogTemplate kPanelTemplate = {kPanelResourceId, "", 14, -1, 286, 195, kControls};

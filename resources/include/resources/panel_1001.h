#pragma once

#include "resources/dialog_template.h"

inline constexpr int kPanelResourceId = 1001;
extern const DialogTemplate kPanelTemplate;

// The panel's control ids: the template, the panel's code and the tests
// address every control by these names.
// Keypad, first and second column.
inline constexpr int kIdKeyU = 101;    // "U": the encoder steps the voltage limit
inline constexpr int kIdKeyI = 102;    // "I": the current limit
inline constexpr int kIdKeyP = 103;    // "P": the power limit
inline constexpr int kIdKeyUV = 121;   // "U": the encoder back to the output voltage
inline constexpr int kIdKeyEnt = 106;  // "ENT": the same
inline constexpr int kIdKeyCE = 107;   // never enabled
inline constexpr int kIdKeyNorm = 109;
inline constexpr int kIdKeyFine = 110;
inline constexpr int kIdKeyLock = 111;  // "L": never enabled
inline constexpr int kIdKeyOutput = 115;
inline constexpr int kIdKeyRemote = 112;
inline constexpr int kIdKeyComPort = 113;
inline constexpr int kIdKeyExit = 130;
inline constexpr int kIdKeySave = 122;
inline constexpr int kIdEncoder = 104;
// Margins: keys, readouts and their adjusters.
inline constexpr int kIdKeyMarginPlus = 108;
inline constexpr int kIdKeyMarginNorm = 114;
inline constexpr int kIdKeyMarginMinus = 116;
inline constexpr int kIdMarginPlus = 117;
inline constexpr int kIdMarginMinus = 118;
inline constexpr int kIdAdjustMarginPlus = 119;
inline constexpr int kIdAdjustMarginMinus = 120;
// Typed setpoints: fields, their keys and the frames around them.
inline constexpr int kIdEntryOutputVoltage = 123;
inline constexpr int kIdEntryVoltageLimit = 124;
inline constexpr int kIdEntryCurrentLimit = 125;
inline constexpr int kIdEntryPowerLimit = 126;
inline constexpr int kIdGroupLimit = 127;
inline constexpr int kIdGroupOutputVoltage = 128;
inline constexpr int kIdKeyInV = 133;
inline constexpr int kIdKeyInU = 129;
inline constexpr int kIdKeyInI = 131;
inline constexpr int kIdKeyInP = 132;
// The reading area: its frame, displays, readouts and lamps.
inline constexpr int kIdFrame = 200;
inline constexpr int kIdVoltage = 2015;
inline constexpr int kIdCurrent = 2013;
inline constexpr int kIdPower = 2014;
inline constexpr int kIdVoltageLimit = 2001;
inline constexpr int kIdCurrentLimit = 2002;
inline constexpr int kIdPowerLimit = 2003;
inline constexpr int kIdLampV = 2011;  // unit of the voltage limit; lit while the encoder steps it
inline constexpr int kIdLampA = 2012;
inline constexpr int kIdLampW = 2004;
inline constexpr int kIdLampOnline = 2005;
inline constexpr int kIdLampRemote = 2006;
inline constexpr int kIdLampLocked = 2007;
inline constexpr int kIdLampOvertemp = 2008;
inline constexpr int kIdLampOff = 2009;
inline constexpr int kIdLampOn = 2010;
inline constexpr int kIdLampFine = 105;

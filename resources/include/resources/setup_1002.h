#pragma once

#include "resources/dialog_template.h"

inline constexpr int kSetupResourceId = 1002;
extern const DialogTemplate kSetupTemplate;

// The Setup dialog's control ids.
inline constexpr int kIdSetupOk = 1;
inline constexpr int kIdSetupCancel = 2;
inline constexpr int kIdSetupPortList = 101;
inline constexpr int kIdSetupPortGroup = 102;
inline constexpr int kIdSetupPeriodList = 103;  // takes part in the transfer, never shown
inline constexpr int kIdSetupPeriodGroup = 104;

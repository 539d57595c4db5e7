/*
 * Declares the Setup dialog's template and the resource id selecting it.
 */
#pragma once

#include "resources/dialog_template.h"

inline constexpr int kSetupResourceId = 1002;
extern const DialogTemplate kSetupTemplate;

/*
 * Declares the panel's template and the resource id it is found by.
 */
#pragma once

#include "resources/dialog_template.h"

inline constexpr int kPanelResourceId = 1001;
extern const DialogTemplate kPanelTemplate;

// What the panel hands the tools beside it after each cycle: the readings model.
#pragma once

#include "readings/readings.h"

using PanelSnapshot = Readings;
using PanelObserver = ReadingsObserver;

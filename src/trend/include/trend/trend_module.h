// Loads the trend window's module and gives its entry.
#pragma once

#include <QString>
#include <QStringList>

#include "trend/trend_view.h"

// The entry, or null with the reason in `why`.
MakeTrendViewFunction LoadTrendModule(const QStringList& folders, QString& why);
// From the folders of the running program.
MakeTrendViewFunction LoadTrendModule(QString& why);

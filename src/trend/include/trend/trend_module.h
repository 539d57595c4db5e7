// Finds the trend window's module, loads it and gives its entry.
#pragma once

#include <QString>
#include <QStringList>

#include "trend/trend_view.h"

// Where an installed program finds the module, then where a built one does.
QStringList TrendModuleFolders(const QString& programFolder);
// The entry, or null with the reason in `why`.
MakeTrendViewFunction LoadTrendModule(const QStringList& folders, QString& why);
// From the folders of the running program.
MakeTrendViewFunction LoadTrendModule(QString& why);

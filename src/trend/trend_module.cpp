/*
 * Asks the module loader for the trend entry by name, in given folders or by the loader's own
 * search, and hands back its result with `why` passed through.
 */
#include "trend/trend_module.h"

#include "modules/module_loader.h"

// ZELTRIK_TREND_MODULE_NAME comes from the build: the module's file name.
MakeTrendViewFunction LoadTrendModule(const QStringList& folders, QString& why) {
    return reinterpret_cast<MakeTrendViewFunction>(
        LoadModuleEntry(QStringLiteral(ZELTRIK_TREND_MODULE_NAME), kMakeTrendViewName, folders, why));
}

MakeTrendViewFunction LoadTrendModule(QString& why) {
    return LoadModuleEntry<MakeTrendViewFunction>(QStringLiteral(ZELTRIK_TREND_MODULE_NAME), kMakeTrendViewName, why);
}

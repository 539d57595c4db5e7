#include "trend/trend_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

// ZELTRIK_TREND_MODULE_NAME and ZELTRIK_TREND_MODULE_FOLDER come from the
// build: the module's file name, and the folder it is installed in relative to
// the program's.
QStringList TrendModuleFolders(const QString& programFolder) {
    const QDir program(programFolder);
    return {QDir::cleanPath(program.filePath(QStringLiteral(ZELTRIK_TREND_MODULE_FOLDER))), program.path()};
}

MakeTrendViewFunction LoadTrendModule(const QStringList& folders, QString& why) {
    const QString name = QStringLiteral(ZELTRIK_TREND_MODULE_NAME);
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path)) continue;
        // Never unloaded: its windows' code is in it.
        QLibrary module(path);
        if (!module.load()) {
            why = module.errorString();
            return nullptr;
        }
        if (auto make = reinterpret_cast<MakeTrendViewFunction>(module.resolve(kMakeTrendViewName))) return make;
        why = module.errorString();
        return nullptr;
    }
    why = QStringLiteral("%1 is in none of %2").arg(name, folders.join(QStringLiteral(", ")));
    return nullptr;
}

MakeTrendViewFunction LoadTrendModule(QString& why) {
    return LoadTrendModule(TrendModuleFolders(QCoreApplication::applicationDirPath()), why);
}

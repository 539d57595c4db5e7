// Finds one of the program's modules and gives an entry of it.
#pragma once

#include <QString>
#include <QStringList>

// Where an installed program finds its modules, then where a built one does.
QStringList ModuleFolders(const QString& programFolder);

// The entry named symbol in the module file name, from the first of folders
// that has that file; null, with the reason in why. A module, once loaded,
// stays: the objects made by its code may live as long as the program.
QFunctionPointer LoadModuleEntry(const QString& name, const char* symbol, const QStringList& folders, QString& why);
// From the folders set below, else the running program's.
QFunctionPointer LoadModuleEntry(const QString& name, const char* symbol, QString& why);

// Where a program that is not the built one, a test, finds the modules;
// empty: the running program's folders again.
void SetModuleFolders(QStringList folders);

template <typename Function>
Function LoadModuleEntry(const QString& name, const char* symbol, QString& why) {
    return reinterpret_cast<Function>(LoadModuleEntry(name, symbol, why));
}

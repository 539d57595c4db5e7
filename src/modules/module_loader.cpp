/*
 * Loads a shared library by file name from an ordered list of folders and resolves one symbol in
 * it. The overload without folders takes the list kept by SetModuleFolders or, while that is
 * empty, the two folders worked out from the running program's path. A null result comes with its
 * reason in why.
 */
#include "modules/module_loader.h"

#include <filesystem>
#include <system_error>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

namespace {

QStringList& FoldersSet() {
    static QStringList folders;
    return folders;
}

// The command line lists the ports before there is an application to ask.
QString ProgramFolder() {
    // The link names the running executable itself. Only when it cannot be read is Qt asked, which
    // needs a QCoreApplication to exist.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return QCoreApplication::applicationDirPath();
    return QFile::decodeName(program.parent_path().c_str());
}

}  // namespace

// ZELTRIK_MODULE_FOLDER comes from the build: the folder the modules are
// installed in, relative to the program's.
QStringList ModuleFolders(const QString& programFolder) {
    const QDir program(programFolder);
    return {QDir::cleanPath(program.filePath(QStringLiteral(ZELTRIK_MODULE_FOLDER))), program.path()};
}

QFunctionPointer LoadModuleEntry(const QString& name, const char* symbol, const QStringList& folders, QString& why) {
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        // The first folder with the file decides: if that copy fails to load or lacks the symbol,
        // later folders are not tried.
        if (!QFileInfo::exists(path)) continue;
        // Destroying a QLibrary does not unload the library, so the entry stays valid after the
        // return.
        QLibrary module(path);
        if (!module.load()) {
            why = module.errorString();
            return nullptr;
        }
        if (const QFunctionPointer entry = module.resolve(symbol)) return entry;
        why = module.errorString();
        return nullptr;
    }
    why = QStringLiteral("%1 is in none of %2").arg(name, folders.join(QStringLiteral(", ")));
    return nullptr;
}

QFunctionPointer LoadModuleEntry(const QString& name, const char* symbol, QString& why) {
    const QStringList& set = FoldersSet();
    return LoadModuleEntry(name, symbol, set.isEmpty() ? ModuleFolders(ProgramFolder()) : set, why);
}

void SetModuleFolders(QStringList folders) { FoldersSet() = std::move(folders); }

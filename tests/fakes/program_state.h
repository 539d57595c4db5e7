// Test fixtures start as a fresh process would: the program's globals at their
// first values and, where files are involved, a working directory of their own.
#pragma once

#include <filesystem>
#include <string>

// Makes the globals the panel's layers keep (the configuration record, the
// Setup dialog's data) anew, as a process starts with them; the
// state of everything else lives in objects a test builds.
class FreshGlobals {
public:
    FreshGlobals();
    FreshGlobals(const FreshGlobals&) = delete;
    FreshGlobals& operator=(const FreshGlobals&) = delete;
};

// A fresh directory made the working directory while it lives; the one before
// comes back, and the directory goes, with it.
class WorkingDir {
public:
    explicit WorkingDir(const std::string& prefix);
    ~WorkingDir();
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;
    const std::filesystem::path& Path() const { return dir_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

// Test fixtures start as a fresh process would: the program's globals at their
// first values and, where files are involved, a working directory of their own.
#pragma once

#include <filesystem>
#include <string>

void ResetProgramGlobals();

class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& Path() const { return dir_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

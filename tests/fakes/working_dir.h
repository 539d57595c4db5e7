// A working directory of a test's own, as a fresh process would start in.
#pragma once

#include <filesystem>
#include <string>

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

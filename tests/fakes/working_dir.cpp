/*
 * Moves the process into a new temporary directory and back.
 */
#include "fakes/working_dir.h"

#include <random>

namespace fs = std::filesystem;

WorkingDir::WorkingDir(const std::string& prefix) : previous_(fs::current_path()) {
    std::random_device random;
    do dir_ = fs::temp_directory_path() / (prefix + std::to_string(random()));
    while (!fs::create_directory(dir_));
    fs::current_path(dir_);
}

WorkingDir::~WorkingDir() {
    // Leaves the directory before deleting it; the error code keeps a failed removal from
    // throwing.
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

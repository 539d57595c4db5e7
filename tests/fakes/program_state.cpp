/*
 * Resets the configuration globals by assignment, and gives a test a randomly named temporary
 * directory to run in.
 */
#include "fakes/program_state.h"

#include <random>

#include "protocol/config.h"
#include "setup/config_dlg_data.h"

namespace fs = std::filesystem;

FreshGlobals::FreshGlobals() {
    ConfigData[0] = kDefaultPortIndex;
    ConfigData[1] = kDefaultPeriodIndex;
    ConfigDlgData = CfgDialogData();
}

WorkingDir::WorkingDir(const std::string& prefix) : previous_(fs::current_path()) {
    std::random_device random;
    // create_directory returns false if the name exists, so a clash draws another number.
    do dir_ = fs::temp_directory_path() / (prefix + std::to_string(random()));
    while (!fs::create_directory(dir_));
    fs::current_path(dir_);
}

WorkingDir::~WorkingDir() {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

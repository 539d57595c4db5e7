#include "fakes/program_state.h"

#include <memory>
#include <random>

#include "link/commio.h"
#include "protocol/config.h"
#include "setup/config_dlg_data.h"

namespace fs = std::filesystem;

FreshGlobals::FreshGlobals() {
    ConfigData[0] = kDefaultPortIndex;
    ConfigData[1] = kDefaultPeriodIndex;
    ConfigDlgData = CfgDialogData();
    // A port an earlier test left open was its own fake's: the old channel
    // goes without closing it.
    Com2.CommId = -1;
    std::destroy_at(&Com2);
    std::construct_at(&Com2);
}

WorkingDir::WorkingDir(const std::string& prefix) : previous_(fs::current_path()) {
    std::random_device random;
    do dir_ = fs::temp_directory_path() / (prefix + std::to_string(random()));
    while (!fs::create_directory(dir_));
    fs::current_path(dir_);
}

WorkingDir::~WorkingDir() {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

#include "fakes/program_state.h"

#include <random>

#include "app/app.h"
#include "config/config.h"
#include "config/config_dlg_data.h"
#include "link/commio.h"
#include "panel/zeltrik.h"

namespace fs = std::filesystem;

void ResetProgramGlobals() {
    ConfigData[0] = kDefaultPortIndex;
    ConfigData[1] = kDefaultPeriodIndex;
    ConfigDlgData.ComPortList.SelectString("COM 2");
    ConfigDlgData.UpdateList.SelectString("1.0 SEC");
    Com2.CommId = -1;
    Com2.InTXString = 0;
    Com2.RxCnt = 0;
    fontAD = nullptr;
    fontMAX = nullptr;
    MyWin = nullptr;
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

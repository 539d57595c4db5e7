/*
 * Drives the simulated supply's save key against real files in a temporary directory and reads
 * them back with LoadSettings. The fixture makes a new directory before each test and removes it
 * afterwards, so no test sees another's file. A model learns its file from PowerOn; what it wrote
 * is judged by loading it, by starting a second model from it or by whether the file exists.
 */
#include "state_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "supply_model.h"

namespace {

using sim::LoadSettings;
using sim::PowerOn;
using sim::SaveSettings;
using sim::Settings;
using sim::SupplyModel;

class StateFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "supply-sim-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs the writable buffer,
        // and dir_ can be set only after it.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }

    SupplyModel Saving(const std::string& path, bool remote = true) const {
        PowerOn start;
        start.statePath = path;
        start.remote = remote;
        return SupplyModel(start);
    }

    std::filesystem::path dir_;
};

TEST_F(StateFile, SaveKeyStoresWhatTheNextStartLoads) {
    const std::string path = Path("supply.state");
    SupplyModel model = Saving(path);
    for (const char* line : {"SV 07.50", "SU 20", "SI 2.50", "SP 100", "SB+", "SD-", "EEP"}) model.Handle(line);

    const auto loaded = LoadSettings(path);
    ASSERT_TRUE(loaded);
    // Volts and amps are kept in hundredths: 07.50 becomes 750 and 2.50 becomes 250. One step
    // takes the margins from their default 5 to 6 and 4.
    EXPECT_EQ(*loaded, (Settings{750, 20, 250, 100, 6, 4}));

    PowerOn start;
    start.settings = *loaded;
    SupplyModel restarted(start);
    std::string replies;
    for (const char* query : {"V", "U", "I", "P", "B", "D"}) replies += restarted.Handle(query);
    EXPECT_EQ(replies, "V07.50\r\nU20\r\nI2.50\r\nP100\r\nB006\r\nD004\r\n");
}

TEST_F(StateFile, SaveKeyInLocalWritesNothing) {
    const std::string path = Path("supply.state");
    SupplyModel model = Saving(path, false);
    model.Handle("EEP");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(StateFile, ASecondSaveReplacesTheFirst) {
    const std::string path = Path("supply.state");
    SupplyModel model = Saving(path);
    model.Handle("SU 30");
    model.Handle("EEP");
    model.Handle("SU 40");
    model.Handle("EEP");
    EXPECT_EQ(LoadSettings(path)->limitVolts, 40);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST_F(StateFile, MissingFileLoadsNothing) { EXPECT_FALSE(LoadSettings(Path("absent"))); }

TEST_F(StateFile, BadEntriesKeepTheirDefaultsAndValuesAreClamped) {
    const std::string path = Path("odd.state");
    // Not a number, trailing letters, no equals sign and an unknown key are each passed over,
    // while 5000 is a number and is held to 999.
    std::ofstream(path) << "limit_volts=20\nlimit_watts=abc\nmargin_plus=5000\njunk\nset_centivolts=9999\n"
                           "limit_centiamps=12x\nunknown=3\n";
    Settings expected;
    expected.limitVolts = 20;
    expected.marginPlus = 999;
    expected.setCentivolts = 2000;  // held to the loaded voltage limit
    EXPECT_EQ(LoadSettings(path), expected);
}

TEST_F(StateFile, SaveIntoAMissingDirectoryFails) { EXPECT_FALSE(SaveSettings(Path("no/such/dir"), Settings{})); }

}  // namespace

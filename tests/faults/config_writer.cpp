// Rewrites ZELTRIK.CFG in its working directory the way a confirmed Setup
// does, over and over, with port index 0, 1, 2, 3 in turn, until it is killed.
// It says "go" on its first line once it is about to start.
#include <cstdio>

#include "protocol/config.h"

int main() {
    ConfigRecord ConfigData;
    std::fputs("go\n", stdout);
    std::fflush(stdout);
    for (std::int16_t port = 0;; port = static_cast<std::int16_t>((port + 1) % 4)) {
        ConfigData[0] = port;
        ConfigData[1] = kStoredPeriodIndex;
        WriteConfigFile(kConfigFileName, ConfigData.words);
    }
}

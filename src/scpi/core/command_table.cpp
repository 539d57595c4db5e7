#include "scpi/command_table.h"

#include <vector>

#include "command_sets.h"

namespace scpi {

std::span<const CommandRow> Commands() {
    static const std::vector<CommandRow> rows = [] {
        std::vector<CommandRow> all;
        for (const auto part : {CommonCommands(), SystemCommands(), StatusCommands(), MeasureCommands(),
                                SourceCommands(), LockCommands()}) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }();
    return rows;
}

}  // namespace scpi

/*
 * Joins the command sets into one table and refuses settings on behalf of the handlers.
 */
#include "scpi/command_table.h"

#include <vector>

#include "command_sets.h"
#include "scpi/parser.h"

namespace scpi {

std::span<const CommandRow> Commands() {
    // Built on the first call and unchanged afterwards, so the spans handed out stay valid and a
    // command's row number keeps naming the same row.
    static const std::vector<CommandRow> rows = [] {
        std::vector<CommandRow> all;
        for (const auto part : {CommonCommands(), SystemCommands(), StatusCommands(), MeasureCommands(),
                                SourceCommands(), LockCommands(), SafetyCommands()}) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }();
    return rows;
}

void RefuseSetting(Context& context, const Command& command, ErrorCode code, std::string detail) {
    // Composed first, because detail is moved into the error queue below.
    const std::string why =
        detail.empty() ? std::string(ErrorText(code)) : std::string(ErrorText(code)) + "; " + detail;
    context.errors.Push(code, std::move(detail));
    context.supply.Refused(context.origin, CommandText(Commands()[command.row], command), why);
}

}  // namespace scpi

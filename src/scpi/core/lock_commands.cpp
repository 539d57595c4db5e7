/*
 * Lets a client take, free and look up the one controller lock, each handler leaving the decision
 * to the client registry.
 */
#include "command_sets.h"

#include <array>

#include "scpi/command_table.h"

namespace scpi {
namespace {

// A refusal is a reply of 0, not an entry in the error queue, so the client must read the answer
// to know whether it holds the lock.
void RequestLock(Context& context, const Command&) {
    context.replies.emplace_back(context.clients.RequestLock(context.origin) ? "1" : "0");
}
void ReleaseLock(Context& context, const Command&) { context.clients.ReleaseLock(context.origin); }
void LockOwner(Context& context, const Command&) { context.replies.push_back(context.clients.LockOwner()); }

using enum Forms;
using enum Param;
using enum Rule;

// clang-format off
constexpr std::array<CommandRow, 3> kLockCommands = {{
    {"SYSTem:LOCK:REQuest", kQuery, kNone, kAlways, RequestLock},
    {"SYSTem:LOCK:RELease", kSet,   kNone, kAlways, ReleaseLock},
    {"SYSTem:LOCK:OWNer",   kQuery, kNone, kAlways, LockOwner},
}};
// clang-format on

}  // namespace

std::span<const CommandRow> LockCommands() { return kLockCommands; }

}  // namespace scpi

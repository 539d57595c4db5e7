/*
 * Derives the condition bits of the operation and questionable registers, and condenses a client's
 * status into its status byte. ConditionsOf walks a table that pairs each bit with a test on the
 * readings or the program's state. StatusByte works from the registers kept for one client,
 * together with what the caller knows of waiting errors and messages. Neither function changes
 * what it reads.
 */
#include "scpi/status.h"

#include <array>

namespace scpi {
namespace {

enum class Register { kOperation, kQuestionable };

// Every condition bit and what sets it.
struct ConditionBit {
    Register reg;
    std::uint16_t bit;
    // Each test takes both sources, even where it uses one, so that all fit the same pointer type.
    bool (*holds)(const Readings&, const ProgramState&);
};

// The readings keep a status only while the supply is heard.
bool OutputOn(const Readings& r, const ProgramState&) { return r.status && r.status->output; }
bool Remote(const Readings& r, const ProgramState&) { return r.status && r.status->remote; }
bool SequenceRunning(const Readings&, const ProgramState& p) { return p.sequenceRunning; }
bool VoltageTripped(const Readings&, const ProgramState& p) { return p.voltageTripped; }
bool CurrentTripped(const Readings&, const ProgramState& p) { return p.currentTripped; }
bool Overtemperature(const Readings& r, const ProgramState&) { return r.status && r.status->overtemp; }
// Looks at online and not at the status, so this bit can rise just when the bits that need a
// status fall.
bool NotAnswering(const Readings& r, const ProgramState&) { return !r.online; }
bool WatchdogFired(const Readings&, const ProgramState& p) { return p.watchdogFired; }

// A new condition needs a row here and a test above; ConditionsOf needs no change. Output on and
// remote together give 256 + 512 = 768 in the operation register.
constexpr std::array<ConditionBit, 8> kConditionBits = {{
    {Register::kOperation, 1 << 8, OutputOn},
    {Register::kOperation, 1 << 9, Remote},
    {Register::kOperation, 1 << 10, SequenceRunning},
    {Register::kQuestionable, 1 << 0, VoltageTripped},   // SCPI's VOLTage
    {Register::kQuestionable, 1 << 1, CurrentTripped},   // SCPI's CURRent
    {Register::kQuestionable, 1 << 4, Overtemperature},  // SCPI's TEMPerature
    {Register::kQuestionable, 1 << 9, NotAnswering},
    {Register::kQuestionable, 1 << 10, WatchdogFired},
}};

}  // namespace

Conditions ConditionsOf(const Readings& readings, const ProgramState& program) {
    Conditions conditions;
    for (const ConditionBit& c : kConditionBits) {
        if (!c.holds(readings, program)) continue;
        auto& reg = c.reg == Register::kOperation ? conditions.operation : conditions.questionable;
        // The OR is computed as int, hence the cast back to 16 bits.
        reg = static_cast<std::uint16_t>(reg | c.bit);
    }
    return conditions;
}

std::uint8_t ClientStatus::StatusByte(bool errorsWaiting, bool messageAvailable) const {
    std::uint8_t byte = 0;
    if (errorsWaiting) byte |= stb::kErrorQueue;
    if (questionable.Summary()) byte |= stb::kQuestionable;
    if (messageAvailable) byte |= stb::kMessageAvailable;
    if ((eventStatus & eventEnable) != 0) byte |= stb::kEventSummary;
    if (operation.Summary()) byte |= stb::kOperation;
    // Has to come last, since it asks whether a bit gathered above is enabled for service
    // requests.
    if ((byte & serviceEnable) != 0) byte |= stb::kRequestService;
    return byte;
}

}  // namespace scpi

// The status model of IEEE 488.2 and SCPI-99 as one client sees it: the
// standard event status register and its enable, the service request enable,
// the operation and questionable registers with their transition filters, and
// the status byte that sums them up. The conditions are the supply's, the
// rest each client's own. Plain C++.
#pragma once

#include <cstdint>
#include <utility>

#include "readings/readings.h"

namespace scpi {

// The standard event status register's bits.
namespace event {
inline constexpr std::uint8_t kOperationComplete = 1 << 0;
inline constexpr std::uint8_t kQueryError = 1 << 2;
inline constexpr std::uint8_t kDeviceError = 1 << 3;
inline constexpr std::uint8_t kExecutionError = 1 << 4;
inline constexpr std::uint8_t kCommandError = 1 << 5;
inline constexpr std::uint8_t kPowerOn = 1 << 7;
}  // namespace event

// The status byte's bits.
namespace stb {
inline constexpr std::uint8_t kErrorQueue = 1 << 2;
inline constexpr std::uint8_t kQuestionable = 1 << 3;
inline constexpr std::uint8_t kMessageAvailable = 1 << 4;
inline constexpr std::uint8_t kEventSummary = 1 << 5;
inline constexpr std::uint8_t kRequestService = 1 << 6;
inline constexpr std::uint8_t kOperation = 1 << 7;
}  // namespace stb

// Bit 15 of a SCPI register is never used, so that its value stays positive.
inline constexpr std::uint16_t kRegisterBits = 0x7FFF;

struct Conditions {
    std::uint16_t operation = 0;
    std::uint16_t questionable = 0;
    bool operator==(const Conditions&) const = default;
};

// What the conditions show beside the supply's readings: the program's own.
struct ProgramState {
    bool sequenceRunning = false;
    // The protection on the readings tripped, on the voltage or the current.
    bool voltageTripped = false;
    bool currentTripped = false;
    // The watchdog switched the output off and no client has been heard since.
    bool watchdogFired = false;
};

// The conditions of the supply as its readings show them, and the program's.
Conditions ConditionsOf(const Readings& readings, const ProgramState& program);

// A SCPI status register: the condition as last seen, the events that its
// transitions latched, the enable of its summary bit, the transition filters.
struct StatusRegister {
    std::uint16_t condition = 0;
    std::uint16_t event = 0;
    std::uint16_t enable = 0;
    std::uint16_t positive = kRegisterBits;
    std::uint16_t negative = 0;

    void See(std::uint16_t now) {
        event |= static_cast<std::uint16_t>((positive & ~condition & now) | (negative & condition & ~now));
        condition = now;
    }
    std::uint16_t TakeEvent() { return std::exchange(event, std::uint16_t{0}); }
    bool Summary() const { return (event & enable) != 0; }
    void Preset() {
        enable = 0;
        positive = kRegisterBits;
        negative = 0;
    }
};

struct ClientStatus {
    // A client starts as an instrument switched on does, with the conditions
    // as they are: only what changes from here on is an event.
    explicit ClientStatus(Conditions now) {
        operation.condition = now.operation;
        questionable.condition = now.questionable;
    }

    std::uint8_t eventStatus = event::kPowerOn;
    std::uint8_t eventEnable = 0;
    std::uint8_t serviceEnable = 0;  // bit 6 is never enabled
    StatusRegister operation;
    StatusRegister questionable;
    // Counts the clears: an *OPC that was waiting before one sets nothing.
    std::uint64_t clears = 0;

    void See(Conditions now) {
        operation.See(now.operation);
        questionable.See(now.questionable);
    }
    // *CLS's part: the events, and the *OPC waiting.
    void Clear() {
        eventStatus = 0;
        operation.event = 0;
        questionable.event = 0;
        ++clears;
    }
    std::uint8_t StatusByte(bool errorsWaiting, bool messageAvailable) const;
};

}  // namespace scpi

// What the panel says to the supply and how it reads the answers: the one place
// that holds the protocol's letters, field widths and command lines.
#pragma once

#include <array>
#include <cstddef>

namespace protocol {

// Every line the panel sends ends with these two bytes.
inline constexpr char kCR = 13;
inline constexpr char kLF = 10;

// The poll queries, in the order one cycle sends them (one per tick).
inline constexpr std::array<const char*, 9> kQueries = {"V", "A", "W", "U", "I", "P", "F", "B", "D"};

// A reply field: the tag letter and the number of characters that follow it.
struct ReplyField {
    char tag;
    std::size_t width;
};

// Fields in the order the decode looks for them. The lower-case tags carry the
// same limit as the capital ones; the supply uses them for the limit that its
// encoder selection points at, so the decode must take both forms.
enum FieldIndex : std::size_t { kV, kA, kW, kU, kI, kP, kLowerU, kLowerI, kLowerP, kB, kD, kFieldCount };
// clang-format off
inline constexpr std::array<ReplyField, kFieldCount> kFields = {{
    {'V', 5}, {'A', 5}, {'W', 5},
    {'U', 2}, {'I', 4}, {'P', 3},
    {'u', 2}, {'i', 4}, {'p', 3},
    {'B', 3}, {'D', 3},
}};
// clang-format on

// The status field after 'F': six flag characters, position 1 first.
inline constexpr char kStatusTag = 'F';
inline constexpr std::size_t kStatusWidth = 6;
inline constexpr char kFlagSet = '1';
enum StatusPosition : std::size_t {
    kPosOutput = 1,
    kPosOvertemp = 2,
    kPosFine = 3,
    // position 4 carries nothing the panel reads
    kPosRemote = 5,
    kPosLocked = 6,
};

// Command lines.
inline constexpr const char* kKeyNorm = "KN";
inline constexpr const char* kKeyFine = "KF";
inline constexpr const char* kKeyOutput = "KO";
inline constexpr const char* kKeyMarginPlus = "KB";
inline constexpr const char* kKeyMarginMinus = "KD";
inline constexpr const char* kKeyMarginNorm = "KM";
inline constexpr const char* kSave = "EEP";
inline constexpr const char* kGoLocal = "KRD";   // sent while the supply reports remote
inline constexpr const char* kGoRemote = "KRE";  // sent while it reports local, or before any status

// Encoder steps on the selected value: up, down.
struct StepPair {
    const char* up;
    const char* down;
};
inline constexpr StepPair kStepVoltageLimit = {"SU+", "SU-"};
inline constexpr StepPair kStepCurrentLimit = {"SI+", "SI-"};
inline constexpr StepPair kStepPowerLimit = {"SP+", "SP-"};
inline constexpr StepPair kStepOutputVoltage = {"SV+", "SV-"};
inline constexpr StepPair kStepMarginPlus = {"SB+", "SB-"};
inline constexpr StepPair kStepMarginMinus = {"SD+", "SD-"};

// Typed setpoints: the wire format of the number and its upper bound.
inline constexpr const char* kSetOutputVoltage = "SV %05.2f";
inline constexpr const char* kSetVoltageLimit = "SU %02d";
inline constexpr const char* kSetCurrentLimit = "SI %04.2f";
inline constexpr const char* kSetPowerLimit = "SP %03d";
inline constexpr float kMaxOutputVoltage = 99.0f;
inline constexpr long kMaxVoltageLimit = 99;
inline constexpr float kMaxCurrentLimit = 10.0f;
inline constexpr long kMaxPowerLimit = 300;

}  // namespace protocol

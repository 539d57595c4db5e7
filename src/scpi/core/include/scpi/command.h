// What the parser makes of one command, and the row of the command table that
// it is matched against. Plain C++.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace scpi {

// SCPI's infinity, as INFinity reads and as a query answers it.
inline constexpr double kInfinity = 9.9e37;

// A numeric or boolean parameter as given: a number in the row's base unit
// (ON and OFF read 1 and 0; 500 mA reads 0.5) or one of the keywords
// MINimum, MAXimum and DEFault.
struct Value {
    enum class Kind { kNumber, kMin, kMax, kDef };
    Kind kind = Kind::kNumber;
    double number = 0.0;
    bool operator==(const Value&) const = default;
};

struct Command {
    std::size_t row = 0;  // into the table it was parsed against
    bool query = false;
    // The set form's parameter; for a query of a numeric setting, MIN or MAX
    // when asked for.
    std::optional<Value> value;
    std::optional<Value> second;  // the optional second of a pair
    bool operator==(const Command&) const = default;
};

enum class Forms { kSet, kQuery, kBoth };
// What the set form takes: nothing, a plain number, a boolean, a number in
// the unit named (its suffix optional), or a voltage with an optional current.
enum class Param { kNone, kNumber, kBoolean, kVolts, kAmps, kWatts, kVoltsAmps };

// What runs a command, and when.
enum class Rule {
    kAlways,           // at once, whatever the supply reports
    kSupplyMode,       // at once, whatever the supply reports: it switches the supply between remote and local
    kBenchSetting,     // at once, whatever the supply reports: a safety rule of the program's, not the supply's
    kAfterSettled,     // once the client's earlier commands have gone out and the supply's answer to them is read
    kSupplySetting,    // refused while the supply reports local operation
    kSettingReadBack,  // a supply setting whose query answers what was set, once the client's earlier commands went out
};

struct Context;
using Handler = void (*)(Context&, const Command&);

struct CommandRow {
    // The header in SCPI's notation: long form with the short form in capitals,
    // optional nodes in brackets ("[SOURce:]VOLTage[:LEVel]"), or "*IDN".
    std::string_view header;
    Forms forms;
    Param param;  // of the set form; a query takes none, or MIN|MAX for a number
    Rule rule;
    Handler handler;
};

}  // namespace scpi

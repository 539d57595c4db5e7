// The simulated supply behind the line: one received line in, the reply text
// out. It drives a resistive load and knows nothing of terminals or timing.
//
// Replies. Every query is answered, in remote and in local, with one line
// "<tag><field>\r\n" of exactly the field's width:
//   V "%05.2f" output volts      A "%5.3f" output amperes   W "%05.1f" output watts
//   U "%02d"   voltage limit     I "%4.2f" current limit    P "%03d"   power limit
//   F six flags: output, overtemp, fine, '0', remote, locked ('1' set, '0' not)
//   B "%03d"   plus margin %     D "%03d"  minus margin %
// U, I and P come under u, i and p while the encoder points at that limit.
// A value too wide for its field with those decimals loses decimals instead:
// a 10 A current limit reads I10.0, a 10 A output current A10.00. The ranges
// (limits U 0..99 V, I 0..10 A, P 0..300 W, margins 0..999 %) keep every value
// within its width.
//
// Commands give no reply. KRE (remote) and KRD (local) are always taken; keys,
// encoder steps, typed setpoints and the save are taken only in remote, as the
// supply's own front panel would otherwise be in charge.
//   SU+/- step the voltage limit by 1 V and point the encoder at it;
//   SI+/- step the current limit by 0.1 A (0.01 A fine) and point at it;
//   SP+/- step the power limit by 10 W (1 W fine) and point at it;
//   SV+/- step the set voltage by 0.1 V (0.01 V fine) and clear the pointer;
//   SB+/-, SD+/- step the plus and minus margins by 1 %;
//   "SV 12.50", "SU 15", "SI 1.50", "SP 060" set a value, clamped to its range;
//   whole-number limits are rounded. The set voltage never exceeds the voltage
//   limit: lowering the limit lowers it too;
//   KF fine on, KN fine off, KO output on/off;
//   KB raises the output by the plus margin, KD lowers it by the minus margin,
//   KM returns it to the set voltage;
//   EEP saves the set voltage, limits and margins to the state file.
// Anything else is ignored. Overtemperature and locked are never changed by a
// line; they are reported as the supply was started.
//
// Output. While on, the output voltage is the smallest of the (margined) set
// voltage, the voltage limit, current limit x load and sqrt(power limit x load);
// the current and power follow the load. Off, all three read 0.
#pragma once

#include <string>
#include <string_view>

#include "settings.h"

namespace sim {

struct PowerOn {
    Settings settings;
    double loadOhms = 25.0;
    bool output = true;
    bool remote = true;
    bool overtemp = false;
    bool locked = false;
    // Where EEP saves; empty: EEP saves nothing.
    std::string statePath;
};

class SupplyModel {
public:
    explicit SupplyModel(PowerOn start);

    // The reply to one received line (without its line end); empty for none.
    std::string Handle(std::string_view line);

private:
    enum class Selection { kNone, kVoltageLimit, kCurrentLimit, kPowerLimit };
    enum class Margin { kNominal, kPlus, kMinus };

    std::string Reply(char query) const;
    std::string Status() const;
    void Apply(std::string_view line);
    bool ApplyKey(std::string_view line);
    bool ApplyStep(std::string_view line);
    bool ApplySetpoint(std::string_view line);
    double OutputVolts() const;

    Settings settings_;
    double loadOhms_;
    bool output_;
    bool remote_;
    bool overtemp_;
    bool locked_;
    bool fine_ = false;
    Selection selection_ = Selection::kNone;
    Margin margin_ = Margin::kNominal;
    std::string statePath_;
};

}  // namespace sim

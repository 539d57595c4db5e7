// Who asked the supply for something: a person at the panel (a key or a typed
// field), a test sequence, a network client or another tool. Network clients
// are told apart by a number of their own, so that each has its own queue; the
// broker's commands share one.
#pragma once

#include <array>
#include <cstdint>

namespace supply {

enum class OriginKind { PanelKey, TypedField, Sequence, NetworkClient, Watchdog, Protection, Start, Exit, Mqtt };

struct Origin {
    OriginKind kind = OriginKind::PanelKey;
    std::uint64_t client = 0;

    // The panel's commands go out at once; everyone else's wait their turn.
    bool FromPanel() const { return kind == OriginKind::PanelKey || kind == OriginKind::TypedField; }
    // One queue and one settled mark each; the two kinds of the panel share theirs.
    bool SameQueue(const Origin& other) const {
        if (FromPanel() || other.FromPanel()) return FromPanel() == other.FromPanel();
        return kind == other.kind && client == other.client;
    }
};

inline constexpr Origin kPanelKey{OriginKind::PanelKey};
inline constexpr Origin kTypedField{OriginKind::TypedField};

// How an origin is named where nothing names it better (the panel names its
// key or field, a client its address): in the kinds' order.
inline constexpr std::array<const char*, 9> kOriginKindNames = {
    "panel", "field", "sequence", "network client", "watchdog", "protection", "start", "exit", "mqtt"};

}  // namespace supply

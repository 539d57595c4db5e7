// What the trend window plots: the panel's snapshots as numbers, kept in a
// ring that holds at most a day, cut into lines wherever the supply was
// offline. Plain code, so it is tested without drawing.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "readings/panel_snapshot.h"

enum class TrendQuantity { kVoltage, kCurrent, kPower, kVoltageLimit, kCurrentLimit };
inline constexpr std::size_t kTrendQuantities = 5;

// The spans of time the window offers to show, and the one it starts with.
inline constexpr std::array<std::chrono::minutes, 3> kTrendSpans{std::chrono::minutes(1), std::chrono::minutes(10),
                                                                 std::chrono::minutes(60)};
inline constexpr std::size_t kDefaultTrendSpan = 1;

// The stretch of time shown, in ms since the epoch. It moves on in tenths of
// the span rather than with every snapshot, so the time axis is laid out
// anew only that often; the latest snapshot is always inside it.
struct TrendRange {
    std::int64_t fromMs;
    std::int64_t toMs;
    bool operator==(const TrendRange&) const = default;
};
TrendRange RangeShowing(std::chrono::system_clock::time_point latest, std::chrono::minutes span);

struct TrendPoint {
    double ms;  // since the epoch, as a time axis counts
    double value;
    bool operator==(const TrendPoint&) const = default;
};
using TrendLine = std::vector<TrendPoint>;

class TrendModel {
public:
    static constexpr std::chrono::hours kKept{24};
    // A day at two snapshots a second: the panel's fastest cycle, with the
    // offline display between its decodes.
    static constexpr std::size_t kCapacity = 2 * 24 * 3600;

    explicit TrendModel(std::size_t capacity = kCapacity);
    // A copy keeps the storage bound: a plain vector copy would drop the
    // reserve, and the ring would grow past its capacity as it fills.
    TrendModel(const TrendModel& other);
    TrendModel& operator=(const TrendModel& other);
    // What is moved from is left empty and as usable as a new model.
    TrendModel(TrendModel&& other) noexcept;
    TrendModel& operator=(TrendModel&& other) noexcept;

    void Add(const PanelSnapshot& snapshot);
    std::size_t Size() const { return size_; }
    // The time of the last snapshot added, to the millisecond; none before the first.
    std::optional<std::chrono::system_clock::time_point> Newest() const;
    // The storage taken, in snapshots; it never passes the capacity.
    std::size_t Storage() const { return slots_.capacity(); }

    // The quantity from `from` on, one line for each stretch in which the
    // supply was online and the panel showed a number for it. The cycle in
    // which an offline supply answers again belongs to the gap: the panel may
    // still show the offline display's zeros for what did not come in it.
    std::vector<TrendLine> Lines(TrendQuantity quantity, std::chrono::system_clock::time_point from) const;

private:
    struct Slot {
        std::int64_t ms;
        std::array<float, kTrendQuantities> values;  // NaN where the panel showed no number
        bool online;
    };
    const Slot& At(std::size_t i) const { return slots_[(head_ + i) % slots_.size()]; }
    void DropOldest();

    std::size_t capacity_;
    std::vector<Slot> slots_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
    bool wasOffline_ = false;
};

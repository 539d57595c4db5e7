#include "trend/trend_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>
#include <string_view>
#include <utility>

#include "readings/reading_table.h"

namespace {

using std::chrono::system_clock;

// The trended readings of the table, in its order.
constexpr std::array<ReadingId, kTrendQuantities> kReadingOf = [] {
    std::array<ReadingId, kTrendQuantities> of{};
    std::size_t q = 0;
    for (std::size_t r = 0; r < kReadingCount; ++r)
        if (kReadings[r].trended) of.at(q++) = static_cast<ReadingId>(r);
    return of;
}();
static_assert(kReadingOf[static_cast<std::size_t>(TrendQuantity::kCurrentLimit)] == kCurrentLimit);

std::int64_t MsOf(system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

// A reading the supply has not sent since it answered again is no number for the trend.
float NumberOf(const Reading& reading) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (!reading.fromSupply || !reading.value || std::abs(*reading.value) > kLargest)
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(*reading.value);
}

}  // namespace

TrendRange RangeShowing(system_clock::time_point latest, std::chrono::minutes span) {
    const std::int64_t spanMs = std::chrono::milliseconds(span).count();
    const std::int64_t step = std::max<std::int64_t>(spanMs / 10, 1);
    const std::int64_t latestMs = MsOf(latest);
    const std::int64_t toMs = (latestMs + step - 1) / step * step;
    return {toMs - spanMs, toMs};
}

TrendModel::TrendModel(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
    // Pages are only taken as slots are written: the storage grows with use and
    // stops at the capacity.
    slots_.reserve(capacity_);
}

TrendModel::TrendModel(const TrendModel& other) : TrendModel(other.capacity_) {
    slots_.assign(other.slots_.begin(), other.slots_.end());
    head_ = other.head_;
    size_ = other.size_;
    wasOffline_ = other.wasOffline_;
}

TrendModel& TrendModel::operator=(const TrendModel& other) {
    if (this != &other) *this = TrendModel(other);
    return *this;
}

TrendModel::TrendModel(TrendModel&& other) noexcept
    : capacity_(other.capacity_),
      slots_(std::exchange(other.slots_, {})),
      head_(std::exchange(other.head_, 0)),
      size_(std::exchange(other.size_, 0)),
      wasOffline_(std::exchange(other.wasOffline_, false)) {}

TrendModel& TrendModel::operator=(TrendModel&& other) noexcept {
    if (this != &other) {
        capacity_ = other.capacity_;
        slots_ = std::exchange(other.slots_, {});
        head_ = std::exchange(other.head_, 0);
        size_ = std::exchange(other.size_, 0);
        wasOffline_ = std::exchange(other.wasOffline_, false);
    }
    return *this;
}

std::optional<system_clock::time_point> TrendModel::Newest() const {
    if (size_ == 0) return std::nullopt;
    return system_clock::time_point(std::chrono::milliseconds(At(size_ - 1).ms));
}

void TrendModel::DropOldest() {
    head_ = (head_ + 1) % slots_.size();
    --size_;
}

void TrendModel::Add(const PanelSnapshot& snapshot) {
    Slot slot{MsOf(snapshot.time), {}, snapshot.online && !wasOffline_};
    wasOffline_ = !snapshot.online;
    for (std::size_t q = 0; q < kTrendQuantities; ++q) slot.values[q] = NumberOf(snapshot.values[kReadingOf[q]]);

    const std::int64_t oldestKept = slot.ms - std::chrono::milliseconds(kKept).count();
    while (size_ > 0 && At(0).ms < oldestKept) DropOldest();
    if (size_ == capacity_) DropOldest();
    if (size_ == slots_.size()) {
        // Every slot is in use and there is room to grow: straighten the ring first.
        std::rotate(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(head_), slots_.end());
        head_ = 0;
        // A model moved from has given its reserve away: take it again, so
        // that growing stops at the capacity.
        if (slots_.capacity() < capacity_) slots_.reserve(capacity_);
        slots_.push_back(slot);
    } else {
        slots_[(head_ + size_) % slots_.size()] = slot;
    }
    ++size_;
}

std::vector<TrendLine> TrendModel::Lines(TrendQuantity quantity, system_clock::time_point from) const {
    const auto q = static_cast<std::size_t>(quantity);
    const std::int64_t fromMs = MsOf(from);
    // The times rise: a day of snapshots is searched, not walked, for the window's first.
    const auto indices = std::views::iota(std::size_t{0}, size_);
    const auto first = std::ranges::partition_point(indices, [&](std::size_t i) { return At(i).ms < fromMs; });
    std::vector<TrendLine> lines;
    TrendLine line;
    for (std::size_t i = static_cast<std::size_t>(first - indices.begin()); i < size_; ++i) {
        const Slot& slot = At(i);
        if (!slot.online || std::isnan(slot.values[q])) {
            if (!line.empty()) lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        line.push_back({static_cast<double>(slot.ms), static_cast<double>(slot.values[q])});
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

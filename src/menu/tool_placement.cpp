#include "menu/tool_placement.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr int kGap = 8;

// In the order tried: the panel's readings stay in sight longest when the
// tool covers its right-hand side.
enum class Side { kRight, kBelow, kLeft, kAbove };
constexpr std::array<Side, 4> kSides = {Side::kRight, Side::kBelow, Side::kLeft, Side::kAbove};

QRect KeptOn(QRect place, const QRect& screen) {
    place.moveLeft(
        std::clamp(place.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - place.width())));
    place.moveTop(std::clamp(place.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - place.height())));
    return place;
}

QRect Beside(const QRect& panel, QSize size, Side side) {
    switch (side) {
        case Side::kRight: return {QPoint(panel.right() + 1 + kGap, panel.top()), size};
        case Side::kBelow: return {QPoint(panel.left(), panel.bottom() + 1 + kGap), size};
        case Side::kLeft: return {QPoint(panel.left() - kGap - size.width(), panel.top()), size};
        case Side::kAbove: break;
    }
    return {QPoint(panel.left(), panel.top() - kGap - size.height()), size};
}

// The room the screen has on that side of the panel.
QSize Room(const QRect& panel, const QRect& screen, Side side) {
    switch (side) {
        case Side::kRight: return {screen.right() - panel.right() - kGap, screen.height()};
        case Side::kBelow: return {screen.width(), screen.bottom() - panel.bottom() - kGap};
        case Side::kLeft: return {panel.left() - screen.left() - kGap, screen.height()};
        case Side::kAbove: break;
    }
    return {screen.width(), panel.top() - screen.top() - kGap};
}

bool Holds(QSize size, QSize smallest) {
    return size.width() >= smallest.width() && size.height() >= smallest.height();
}

long long Area(QSize size) { return static_cast<long long>(size.width()) * size.height(); }

long long Overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : Area(both.size());
}

long long Covered(const QRect& place, const std::vector<QRect>& keys) {
    long long covered = 0;
    for (const QRect& key : keys) covered += Overlap(place, key);
    return covered;
}

// The tool's sizes to try, largest first: as it would be, then cut to the
// room on each side of the panel, never below its smallest.
std::vector<QSize> Sizes(const QRect& panel, QSize size, QSize smallest, const QRect& screen) {
    std::vector<QSize> sizes{size.boundedTo(screen.size())};
    for (Side side : kSides) {
        const QSize cut = size.boundedTo(screen.size()).boundedTo(Room(panel, screen, side));
        if (Holds(cut, smallest)) sizes.push_back(cut);
    }
    std::stable_sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return Area(a) > Area(b); });
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

// How far the panel moves along that side's axis to leave the tool room
// beside it; none when the screen cannot hold both.
std::optional<QPoint> MoveForRoom(const QRect& panel, QSize size, Side side, const QRect& screen) {
    const int across = panel.width() + kGap + size.width();
    const int down = panel.height() + kGap + size.height();
    switch (side) {
        case Side::kRight:
            if (across > screen.width()) return std::nullopt;
            return QPoint(std::min(0, screen.right() + 1 - across - panel.left()), 0);
        case Side::kLeft:
            if (across > screen.width()) return std::nullopt;
            return QPoint(std::max(0, screen.left() + across - panel.width() - panel.left()), 0);
        case Side::kBelow:
            if (down > screen.height()) return std::nullopt;
            return QPoint(0, std::min(0, screen.bottom() + 1 - down - panel.top()));
        case Side::kAbove: break;
    }
    if (down > screen.height()) return std::nullopt;
    return QPoint(0, std::max(0, screen.top() + down - panel.height() - panel.top()));
}

// Every place on the screen for a tool of size that lines up with an edge of
// the screen, the panel or a key: the best of them are among these.
std::vector<QRect> Places(const QRect& panel, const std::vector<QRect>& keys, QSize size, const QRect& screen) {
    std::vector<int> xs{screen.left(), screen.right() + 1 - size.width()};
    std::vector<int> ys{screen.top(), screen.bottom() + 1 - size.height()};
    std::vector<QRect> edges = keys;
    edges.push_back(panel);
    for (const QRect& edge : edges) {
        xs.insert(xs.end(), {edge.right() + 1 + kGap, edge.left() - kGap - size.width(), edge.left()});
        ys.insert(ys.end(), {edge.bottom() + 1 + kGap, edge.top() - kGap - size.height(), edge.top()});
    }
    std::vector<QRect> places;
    for (int x : xs)
        for (int y : ys) places.push_back(KeptOn(QRect(QPoint(x, y), size), screen));
    return places;
}

// Beside the panel where it is, the tool cut to the room if it must be.
std::optional<QRect> BesideThePanel(const QRect& panel, const std::vector<QSize>& sizes, const QRect& screen) {
    for (QSize s : sizes)
        for (Side side : kSides) {
            const QRect place = KeptOn(Beside(panel, s, side), screen);
            if (!place.intersects(panel)) return place;
        }
    return std::nullopt;
}

// Beside the panel moved aside, whole on the screen: the tool as large as
// it can be there, and the panel moved as little as it must.
std::optional<ToolPlacement> MakingRoom(const QRect& panel, QSize size, QSize smallest, const QRect& screen) {
    std::optional<ToolPlacement> best;
    const auto better = [&](const ToolPlacement& than) {
        return !best || Area(than.tool.size()) > Area(best->tool.size()) ||
               (Area(than.tool.size()) == Area(best->tool.size()) &&
                (than.panel.topLeft() - panel.topLeft()).manhattanLength() <
                    (best->panel.topLeft() - panel.topLeft()).manhattanLength());
    };
    for (Side side : kSides) {
        QSize s = size;
        if (side == Side::kRight || side == Side::kLeft) {
            s.setWidth(std::min(s.width(), screen.width() - panel.width() - kGap));
        } else {
            s.setHeight(std::min(s.height(), screen.height() - panel.height() - kGap));
        }
        if (!Holds(s, smallest)) continue;
        const std::optional<QPoint> move = MoveForRoom(panel, s, side, screen);
        if (!move) continue;
        const QRect moved = panel.translated(*move);
        const ToolPlacement placed{KeptOn(Beside(moved, s, side), screen), moved};
        if (placed.tool.intersects(moved) || !screen.contains(moved)) continue;
        if (better(placed)) best = placed;
    }
    return best;
}

// Over as few of the panel's keys as can be, and as little of the rest of it.
QRect OverThePanel(const QRect& panel, const std::vector<QRect>& keys, const std::vector<QSize>& sizes,
                   const QRect& screen) {
    std::optional<QRect> best;
    auto cost = [&](const QRect& place) { return std::pair(Covered(place, keys), Overlap(place, panel)); };
    for (QSize s : sizes) {
        for (const QRect& place : Places(panel, keys, s, screen)) {
            if (!best || cost(place) < cost(*best)) best = place;
        }
        if (cost(*best).first == 0) break;
    }
    return *best;
}

}  // namespace

ToolPlacement PlaceBesidePanel(const QRect& given, const std::vector<QRect>& givenKeys, QSize size, QSize smallest,
                               const QRect& screen) {
    // A panel placed before the window manager framed it may have its title
    // bar off the screen: it comes back first.
    const QRect panel = KeptOn(given, screen);
    std::vector<QRect> keys;
    for (const QRect& key : givenKeys) keys.push_back(key.translated(panel.topLeft() - given.topLeft()));
    std::vector<QSize> sizes = Sizes(panel, size, smallest, screen);
    if (const std::optional<QRect> place = BesideThePanel(panel, sizes, screen)) return {*place, panel};
    if (const std::optional<ToolPlacement> placed = MakingRoom(panel, sizes.front(), smallest, screen)) return *placed;
    // A screen too small for both: the smallest tool covers least.
    sizes.push_back(smallest.boundedTo(screen.size()));
    return {OverThePanel(panel, keys, sizes, screen), panel};
}

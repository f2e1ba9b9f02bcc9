#include "window/ScreenPlacement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace glossik::ui {

namespace {

std::int64_t Area(const QRect& r)
{
    return r.isEmpty() ? 0 : std::int64_t(r.width()) * r.height();
}

// How far apart two rectangles are, squared; 0 when they meet.
std::int64_t Distance(const QRect& a, const QRect& b)
{
    const std::int64_t dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const std::int64_t dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

int Within(int at, int length, int start, int room)
{
    // Larger than the room: its start (the banner's left end, its top) shows.
    return length >= room ? start : std::clamp(at, start, start + room - length);
}

} // namespace

QPoint KeptOnScreen(QPoint place, QSize size, QSize room, const QList<QRect>& screens)
{
    const QRect window(place, size);
    // Seen across screens side by side counts whole.
    std::int64_t seenAll = 0;
    for (const QRect& screen : screens)
        seenAll += Area(window.intersected(screen));
    if (2 * seenAll >= Area(window))
        return place;
    const QRect* nearest = nullptr;
    std::int64_t mostSeen = 0;
    std::int64_t closest = std::numeric_limits<std::int64_t>::max();
    for (const QRect& screen : screens) {
        const std::int64_t seen = Area(window.intersected(screen));
        const std::int64_t distance = Distance(window, screen);
        if (seen > mostSeen || (mostSeen == 0 && seen == 0 && distance < closest)) {
            nearest = &screen;
            mostSeen = seen;
            closest = distance;
        }
    }
    if (!nearest)
        return place;
    return {Within(place.x(), room.width(), nearest->left(), nearest->width()),
            Within(place.y(), room.height(), nearest->top(), nearest->height())};
}

} // namespace glossik::ui

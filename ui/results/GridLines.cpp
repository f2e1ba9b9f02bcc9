/*
 * Rounds logical positions to device pixel edges; a line is measured back from its slot's end.
 */
#include "results/GridLines.h"

#include <algorithm>
#include <cmath>

namespace glossik::ui {

int DeviceAxis::Edge(double logical) const
{
    return static_cast<int>(std::floor(origin + logical * scale + 0.5));
}

int DeviceAxis::LineWidth() const
{
    // Halves go down: 1.5 gives ceil(1.0) = 1, 1.75 gives ceil(1.25) = 2.
    return std::max(1, static_cast<int>(std::ceil(scale - 0.5)));
}

DeviceSpan DeviceAxis::Line(int slot) const
{
    const int end = Edge(slot + 1);
    return {end - LineWidth(), end};
}

DeviceSpan DeviceAxis::Cell(int from, int slot) const
{
    return {Edge(from), Line(slot).start};
}

} // namespace glossik::ui

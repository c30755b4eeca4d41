/*
 * Computes how many gallery columns fit a width and how wide each one is.
 */
#include "app/kit/WorkspaceColumns.h"

#include <algorithm>
#include <cmath>

namespace brivane {

int WorkspaceColumns::count(double width)
{
    if (!std::isfinite(width))
        return 1;
    // Each column needs its width plus one spacing, with one spacing credited back: 600 gives
    // floor(618 / 298) = 2 columns.
    return std::max(1, static_cast<int>(std::floor((width + spacing) / (minimumWidth + spacing))));
}

double WorkspaceColumns::columnWidth(double width)
{
    const int columns = count(width);
    // 600 wide gives (600 − 18) / 2 = 291 per column.
    return std::max(0.0, (width - spacing * (columns - 1)) / columns);
}

} // namespace brivane

#pragma once

#include <QFont>

namespace brivane {

// `font` made `delta` larger (or smaller), in the unit it is sized in: the workspace sizes
// its fonts in pixels, where the point size reads -1, so arithmetic on the point size alone
// would leave a one-point text.
[[nodiscard]] QFont resizedFont(QFont font, double delta);

} // namespace brivane

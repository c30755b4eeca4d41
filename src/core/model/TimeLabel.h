#pragma once

#include <QString>

namespace brivane {

// "mm:ss" of a session time: whole seconds, negative times as 0; minutes may exceed two
// digits and hours are not shown.
[[nodiscard]] QString timeLabel(double seconds);

} // namespace brivane

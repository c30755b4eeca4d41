#pragma once

#include "app/look/StyledText.h"

#include <QList>

namespace brivane {

// A change to a text that is shown as pieces following one another: the pieces
// [first, first + removed) give way to `pieces`. The shown text is the pieces joined in order.
struct StyledTextSplice {
    qsizetype first = 0;
    qsizetype removed = 0;
    QList<StyledText> pieces;

    bool operator==(const StyledTextSplice &) const = default;
};

} // namespace brivane

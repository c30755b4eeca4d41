#pragma once

namespace brivane {

// The look of a stream column's text (font size, text background): a new look formats the
// whole text again.
struct StreamLook {
    double size = 0;
    double textBackgroundOpacity = 0;

    bool operator==(const StreamLook &) const = default;
};

} // namespace brivane

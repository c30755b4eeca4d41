#pragma once

#include <QString>

namespace brivane {

// A rectangle in normalised image coordinates: 0 to 1 on both axes, origin at the lower
// left, y growing upwards. `y` is therefore the bottom edge.
struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    [[nodiscard]] double minX() const { return x; }
    [[nodiscard]] double maxX() const { return x + width; }
    [[nodiscard]] double minY() const { return y; }
    [[nodiscard]] double maxY() const { return y + height; }
    [[nodiscard]] double midY() const { return y + height / 2; }
    [[nodiscard]] bool isEmpty() const { return width <= 0 || height <= 0; }

    bool operator==(const NormalizedRect &) const = default;
};

// One recognised line of screen text.
struct ScreenTextLine {
    QString text;
    float confidence = 0; // 0 to 1
    NormalizedRect bounds;

    bool operator==(const ScreenTextLine &) const = default;
};

} // namespace brivane

#pragma once

#include <QImage>
#include <QList>

namespace brivane {

// A horizontal band of an image: rows [top, top + height).
struct TextBand {
    int top = 0;
    int height = 0;

    bool operator==(const TextBand &) const = default;
};

// Splits a greyscale image into horizontal bands that can be recognised independently.
// Going down the image, a band ends at the first blank row (a row without ink) once it is
// `targetHeight` rows tall, cut in the middle of that blank run, so no text line is cut
// and a change in one band leaves the cuts above it in place. Where no blank row comes
// before twice the target height the row with the least ink is used. A last band shorter
// than half the target joins the one before.
[[nodiscard]] QList<TextBand> splitIntoTextBands(const QImage &grey, int targetHeight);

// The grey level that most of the image shows (its background).
[[nodiscard]] int dominantGrey(const QImage &grey);

} // namespace brivane

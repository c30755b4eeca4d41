/*
 * Turns screenshots into the two forms the capture path needs. greySignature shrinks any image to
 * a fixed grid of 8-bit grey pixels and packs the rows without padding, so signatures of equal
 * size can be compared byte by byte. encode tries up to three JPEG sizes of a crop, largest first,
 * and returns the first that ScreenImage accepts.
 */
#include "app/capture/ScreenPicture.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <cmath>

namespace brivane::ScreenPicture {

namespace {

// Tried in this order; a crop already smaller than a limit is not enlarged.
constexpr std::array<int, 3> jpegLongestSides {1536, 1280, 1024};
constexpr int jpegQuality = 88;

} // namespace

QByteArray greySignature(const QImage &image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    const QImage grey = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_Grayscale8);
    // Guards the row copy below, which assumes exactly `size` pixels.
    if (grey.size() != size)
        return {};
    QByteArray bytes(qsizetype(size.width()) * size.height(), Qt::Uninitialized);
    // Scan lines may carry padding, so rows are copied one at a time; 96×54 gives 54 rows of 96
    // bytes, 5184 bytes in all.
    for (int y = 0; y < size.height(); ++y)
        std::copy_n(grey.constScanLine(y), size.width(), bytes.data() + qsizetype(y) * size.width());
    return bytes;
}

std::optional<ScreenImage> encode(const QImage &crop, const QString &reason)
{
    if (crop.isNull())
        return std::nullopt;
    const double longer = std::max(crop.width(), crop.height());
    for (const int limit : jpegLongestSides) {
        // A 3000×2000 crop at limit 1536 gets scale 0.512 and becomes 1536×1024. An 800×600 crop
        // keeps scale 1 at every limit, so each try encodes it at its own size.
        const double scale = std::min(limit / longer, 1.0);
        const int width = std::max(1, int(std::floor(crop.width() * scale)));
        const int height = std::max(1, int(std::floor(crop.height() * scale)));
        const QImage scaled = (width == crop.width() && height == crop.height()
                ? crop
                : crop.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))
                                  .convertToFormat(QImage::Format_RGB888);
        if (scaled.isNull())
            return std::nullopt;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(jpegQuality);
        if (!writer.write(scaled))
            return std::nullopt;
        ScreenImage image(std::move(jpeg), width, height, reason);
        // Validity is ScreenImage's own test; a rejected result moves on to the next, smaller
        // limit.
        if (image.valid())
            return image;
    }
    return std::nullopt;
}

} // namespace brivane::ScreenPicture

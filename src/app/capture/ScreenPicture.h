#pragma once

#include "core/capture/ScreenImage.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace brivane::ScreenPicture {

// The image drawn, scaled, into a bitmap of 8-bit grey pixels of `size`: its bytes, row
// by row (empty for an empty image). The cheap fingerprint that change detection compares.
[[nodiscard]] QByteArray greySignature(const QImage &image, QSize size);

// The cropped picture as a JPEG that a request may carry: at most 1536, then 1280, then
// 1024 pixels on the longer side, quality 0.88, the first that is a valid ScreenImage;
// none when even the smallest is not, or when encoding fails.
[[nodiscard]] std::optional<ScreenImage> encode(const QImage &crop, const QString &reason);

} // namespace brivane::ScreenPicture

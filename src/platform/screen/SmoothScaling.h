#pragma once

#include <QImage>
#include <QSize>

namespace brivane {

// `image` at `size`, smoothly: shrinking averages the area each new pixel covers, growing
// blends the two nearest pixels. All of it on the calling thread: Qt's own smooth scaling
// splits a large image over the process-wide thread pool and waits for it, so it would queue
// behind whatever blocks there. The result is RGB32 (another format is converted first); an
// empty size gives a null image.
[[nodiscard]] QImage smoothlyScaled(const QImage &image, QSize size);

} // namespace brivane

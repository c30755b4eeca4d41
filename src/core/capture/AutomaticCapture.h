#pragma once

#include "core/capture/CaptureDisplay.h"
#include "core/capture/ShareableContent.h"

#include <QPointF>
#include <QSize>

#include <optional>

namespace brivane {

// The screens, the pointer and the main screen at one moment.
struct DisplayLayout {
    QList<CaptureDisplay> screens;
    QPointF pointer;
    std::optional<quint32> mainDisplayId;
};

namespace AutomaticCapture {

// The display to read: the listed screen under the pointer, else `previous` when still
// listed, else the main display when listed, else the first listed display.
[[nodiscard]] std::optional<ShareableDisplay> display(
    const ShareableContent &content, std::optional<quint32> previous, const DisplayLayout &layout);

// The pixel size of a screenshot of `display`: its native pixels, but never more than
// 3840 on the longer side, at least 2 on each.
[[nodiscard]] QSize screenshotSize(const ShareableDisplay &display);

} // namespace AutomaticCapture

} // namespace brivane

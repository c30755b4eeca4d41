#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace brivane {

// The tint of the floating panels; the colours themselves belong to the panel styling.
enum class OverlayColor { white, blue, jade, lavender, sand };

inline constexpr std::array<OverlayColor, 5> allOverlayColors{OverlayColor::white, OverlayColor::blue, OverlayColor::jade,
                                                              OverlayColor::lavender, OverlayColor::sand};

[[nodiscard]] QString rawValue(OverlayColor color);
[[nodiscard]] std::optional<OverlayColor> overlayColorFromRaw(QStringView raw);

} // namespace brivane

#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace brivane {

// How deeper insights start: never, automatically, or when asked. The raw value is also
// the label the insight controls show.
enum class InsightMode { off, automatic, onDemand };

inline constexpr std::array<InsightMode, 3> allInsightModes{InsightMode::off, InsightMode::automatic,
                                                            InsightMode::onDemand};

[[nodiscard]] QString rawValue(InsightMode mode);
[[nodiscard]] std::optional<InsightMode> insightModeFromRaw(QStringView raw);

} // namespace brivane

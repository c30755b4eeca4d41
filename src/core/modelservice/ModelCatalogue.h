#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <QtGlobal>

namespace brivane::modelcatalogue {

// The fixed catalogue of models and reasoning efforts the application offers. Model
// identifiers are the provider's names and are sent to the service as they stand.

inline constexpr QStringView lunaModel = u"gpt-6-luna";
inline constexpr QStringView solModel = u"gpt-6.1-sol";
inline constexpr QStringView astraModel = u"gpt-6-astra";

// The luna model before gpt-6-luna: no longer offered, but still served with the large
// window and no effort, and moved to gpt-6-luna in stored settings.
inline constexpr QStringView retiredLunaModel = u"gpt-5.6-luna";

// The only effort below "low"; offered for the luna model alone.
inline constexpr QStringView noEffort = u"none";

// No answer asks for more output tokens than this, whatever its effort.
inline constexpr qint64 outputCeilingTokens = 32000;

// The models in the order of the model picker.
[[nodiscard]] QStringList models();
// The efforts offered for a model, in picker order; a model outside the catalogue still
// gets the common five.
[[nodiscard]] QStringList efforts(QStringView model);
// Output tokens kept for reasoning on top of the visible answer; 0 for an unknown effort.
[[nodiscard]] qint64 effortReserveTokens(QStringView effort);

} // namespace brivane::modelcatalogue

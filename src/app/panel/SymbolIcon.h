#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>

namespace brivane {

// The bundled icon of a symbol name (":/brivane/icons/<name>.svg"); while the set lacks
// it, the given standard icon of the style stands in.
[[nodiscard]] QIcon symbolIcon(const QString &name, QStyle::StandardPixmap fallback);

} // namespace brivane

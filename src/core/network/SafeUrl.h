#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace brivane {

// A link taken from outside text, when it may be opened: it parses, its scheme as written
// is exactly "https" (QUrl would lower-case it), and it carries no user name or password.
[[nodiscard]] std::optional<QUrl> safeUrl(const QString &text);

} // namespace brivane

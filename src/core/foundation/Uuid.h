#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace brivane {

// Upper-case canonical text (8-4-4-4-12, no braces): every UUID the system writes.
[[nodiscard]] QString uuidUpper(const QUuid &id);
// Lower-case text: only backend "user_id" filters, owner and journal folder names and
// hash inputs that are defined on the lower-case form.
[[nodiscard]] QString uuidLower(const QUuid &id);
// Accepts exactly 8-4-4-4-12 hexadecimal digits in either case; braces, URNs and
// any other shape are rejected.
[[nodiscard]] std::optional<QUuid> parseUuid(QStringView text);
// A new random (version 4) UUID.
[[nodiscard]] QUuid newUuid();

} // namespace brivane

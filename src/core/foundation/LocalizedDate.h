#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace brivane {

// A date written the way a locale writes the fields of an ICU skeleton ("yMMMd": the
// abbreviated month, the day and the year, as "Mar 5, 2026" in US English or "5 Mar 2026"
// in British English), in the given time zone. Empty when ICU cannot format it.
[[nodiscard]] QString localizedDate(const QDateTime &moment, const QString &skeleton,
    const QLocale &locale = QLocale::system(), const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace brivane

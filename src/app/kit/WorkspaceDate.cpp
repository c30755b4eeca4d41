/*
 * Turns a backend update stamp into a date line. The stamp must match a strict internet date-time
 * pattern before Qt parses it.
 */
#include "app/kit/WorkspaceDate.h"

#include "core/foundation/LocalizedDate.h"

#include <QRegularExpression>

namespace brivane {

namespace {

const QRegularExpression &internetDateTime()
{
    // Seconds and a "Z" or ±hh:mm zone are required, so a stamp without seconds or without a zone
    // is rejected here.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?(Z|[+-][0-9]{2}:[0-9]{2})$)"));
    return pattern;
}

} // namespace

std::optional<QDateTime> WorkspaceDate::parse(const QString &stamp)
{
    if (!internetDateTime().match(stamp).hasMatch())
        return std::nullopt;
    // The pattern checks digits, not ranges, so a month of 13 passes it and is rejected here by
    // isValid().
    const QDateTime moment = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

QString WorkspaceDate::text(const std::optional<QString> &stamp, const QLocale &locale, const QTimeZone &zone)
{
    if (!stamp)
        return local;
    const std::optional<QDateTime> moment = parse(*stamp);
    if (!moment)
        return unreadable;
    // The day is formatted with the yMMMd skeleton in the given locale and time zone.
    return QStringLiteral("Updated ") + localizedDate(*moment, QStringLiteral("yMMMd"), locale, zone);
}

} // namespace brivane

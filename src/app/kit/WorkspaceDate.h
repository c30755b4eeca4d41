#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace brivane {

// The date line of a synced record in the workspace, from the backend's update stamp:
// "Updated " and the day in the user's locale, "Saved" for a stamp that does not read as
// an internet date-time, and the local text when there is no stamp.
struct WorkspaceDate {
    static inline const QString local = QStringLiteral("Saved on this computer");
    static inline const QString unreadable = QStringLiteral("Saved");

    [[nodiscard]] static QString text(const std::optional<QString> &stamp, const QLocale &locale = QLocale::system(),
        const QTimeZone &zone = QTimeZone::systemTimeZone());
    // An ISO 8601 internet date-time, with or without fractional seconds, with "Z" or an
    // offset.
    [[nodiscard]] static std::optional<QDateTime> parse(const QString &stamp);
};

} // namespace brivane

/*
 * Returns "xcb" only for a Wayland session that also has an X display and no platform chosen by
 * the user.
 */
#include "app/shell/PreferredPlatform.h"

namespace brivane {

std::optional<QByteArray> preferredPlatform(const QProcessEnvironment &environment, const QStringList &arguments)
{
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return std::nullopt;
    // Either spelling of the option, anywhere in the arguments, counts as the user's choice.
    for (const QString &argument : arguments)
        if (argument == QStringLiteral("-platform") || argument == QStringLiteral("--platform"))
            return std::nullopt;
    const bool waylandSession = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QStringLiteral("wayland");
    if (!waylandSession || environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return std::nullopt;
    return QByteArrayLiteral("xcb");
}

} // namespace brivane

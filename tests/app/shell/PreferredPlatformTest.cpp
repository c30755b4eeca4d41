// Which Qt platform the program starts on when the user chose none.
#include "app/shell/PreferredPlatform.h"

#include <gtest/gtest.h>

using namespace brivane;

TEST(PreferredPlatform, AWaylandSessionWithAnXServerStartsOnX11UnlessTheUserChose)
{
    struct Case {
        const char *name;
        QStringList variables;
        QStringList arguments;
        std::optional<QByteArray> platform;
    };
    const QList<Case> cases = {
        {"Wayland session with XWayland", {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}, {}, "xcb"},
        {"session type only", {"XDG_SESSION_TYPE=wayland", "DISPLAY=:1"}, {}, "xcb"},
        {"no X server beside it", {"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"}, {}, std::nullopt},
        {"the user's variable", {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "QT_QPA_PLATFORM=wayland"}, {},
            std::nullopt},
        {"the user's argument", {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}, {"-platform", "wayland"}, std::nullopt},
        {"the user's argument, two dashes", {"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0"}, {"--platform", "wayland"},
            std::nullopt},
        {"an X11 session", {"XDG_SESSION_TYPE=x11", "DISPLAY=:0"}, {}, std::nullopt},
        {"no display at all", {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        // Starts from an empty environment instead of the process's own, so a DISPLAY or
        // WAYLAND_DISPLAY of the machine running the tests cannot leak into a case.
        QProcessEnvironment environment;
        for (const QString &variable : c.variables)
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        // The program name goes first, as argv gives it, so "-platform wayland" is read as the
        // user's options that follow it; a nullopt result means no platform is forced.
        EXPECT_EQ(preferredPlatform(environment, QStringList {QStringLiteral("brivane")} + c.arguments), c.platform)
            << c.name;
    }
}

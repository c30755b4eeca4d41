/*
 * Tests which command DesktopSettingsOpener builds for each settings pane, given a fake executable
 * lookup that finds only the programs listed by each case.
 */
#include "platform/system/DesktopSettingsOpener.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace desktop_settings_opener_test {

using Command = DesktopSettingsOpener::Command;

// Programs "on PATH" of a test case, found under /usr/bin.
DesktopSettingsOpener::FindExecutable onPath(QStringList programs)
{
    // Captures the list by value so the lookup outlives the caller's argument; names not in the
    // list yield an empty string.
    return [programs](const QString &name) {
        return programs.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    };
}

TEST(DesktopSettingsOpener, SoundPagesOpenTheFirstSoundSettingsFound)
{
    struct Case {
        QStringList programs;
        std::optional<Command> sound;
    };
    // With both programs present gnome-control-center wins and is given the sound page;
    // pavucontrol alone runs with no arguments; with neither there is no command.
    const Case cases[] = {
        {{QStringLiteral("gnome-control-center"), QStringLiteral("pavucontrol")},
            Command {QStringLiteral("/usr/bin/gnome-control-center"), {QStringLiteral("sound")}}},
        {{QStringLiteral("pavucontrol")}, Command {QStringLiteral("/usr/bin/pavucontrol"), {}}},
        {{}, std::nullopt},
    };
    for (const Case &c : cases) {
        const DesktopSettingsOpener opener(onPath(c.programs));
        EXPECT_EQ(opener.command(SettingsPane::sound), c.sound) << c.programs.join(u' ').toStdString();
        EXPECT_EQ(opener.command(SettingsPane::microphone), c.sound);
        EXPECT_EQ(opener.canOpen(SettingsPane::sound), c.sound.has_value());
    }
}

TEST(DesktopSettingsOpener, PagesWithoutACounterpartCannotOpen)
{
    const DesktopSettingsOpener opener(onPath({QStringLiteral("gnome-control-center")}));
    // Even with gnome-control-center on the path, these panes get no command.
    for (SettingsPane pane : {SettingsPane::dictation, SettingsPane::screenRecording}) {
        EXPECT_FALSE(opener.canOpen(pane));
        EXPECT_FALSE(opener.command(pane).has_value());
    }
}

} // namespace desktop_settings_opener_test

/*
 * Opens a desktop sound settings program for the microphone and sound panes. It uses a finder and
 * a starter, which the default constructor binds to the program search path and to detached
 * process start, and which a caller can replace.
 */
#include "platform/system/DesktopSettingsOpener.h"

#include <QProcess>
#include <QStandardPaths>

namespace brivane {

DesktopSettingsOpener::DesktopSettingsOpener()
    : DesktopSettingsOpener([](const QString &program) { return QStandardPaths::findExecutable(program); },
        [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        })
{ }

DesktopSettingsOpener::DesktopSettingsOpener(Finder finder, Starter starter)
    : m_find(std::move(finder))
    , m_start(std::move(starter))
{ }

std::optional<DesktopSettingsOpener::Command> DesktopSettingsOpener::soundSettings() const
{
    // The first candidate found wins; it is given the "sound" argument, while the second gets
    // none.
    if (const QString control = m_find(QStringLiteral("gnome-control-center")); !control.isEmpty())
        return Command {control, {QStringLiteral("sound")}};
    if (const QString mixer = m_find(QStringLiteral("pavucontrol")); !mixer.isEmpty())
        return Command {mixer, {}};
    return std::nullopt;
}

bool DesktopSettingsOpener::canOpen(Pane pane) const
{
    switch (pane) {
    case Pane::microphone:
    case Pane::sound:
        return soundSettings().has_value();
    case Pane::screenRecording:
    case Pane::speechRecognition:
        return false;
    }
    // Reached only for a value outside the enum.
    return false;
}

bool DesktopSettingsOpener::open(Pane pane)
{
    if (!canOpen(pane))
        return false;
    // Looks the program up again instead of reusing what canOpen() found; also false when the
    // program fails to start.
    const auto command = soundSettings();
    return command && m_start(command->program, command->arguments);
}

} // namespace brivane

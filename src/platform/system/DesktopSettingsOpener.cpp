#include "platform/system/DesktopSettingsOpener.h"

#include <QProcess>
#include <QStandardPaths>

namespace brivane {

DesktopSettingsOpener::DesktopSettingsOpener(FindExecutable find)
    : m_find(std::move(find))
{
    if (!m_find)
        m_find = [](const QString &name) { return QStandardPaths::findExecutable(name); };
}

std::optional<DesktopSettingsOpener::Command> DesktopSettingsOpener::command(SettingsPane pane) const
{
    if (pane != SettingsPane::sound && pane != SettingsPane::microphone)
        return std::nullopt;
    const struct {
        const char *program;
        QStringList arguments;
    } candidates[] = {
        {"gnome-control-center", {QStringLiteral("sound")}},
        {"pavucontrol", {}},
    };
    for (const auto &candidate : candidates) {
        const QString path = m_find(QString::fromLatin1(candidate.program));
        if (!path.isEmpty())
            return Command {path, candidate.arguments};
    }
    return std::nullopt;
}

bool DesktopSettingsOpener::canOpen(SettingsPane pane) const
{
    return command(pane).has_value();
}

void DesktopSettingsOpener::open(SettingsPane pane)
{
    if (const auto found = command(pane))
        QProcess::startDetached(found->program, found->arguments);
}

} // namespace brivane

#pragma once

#include "platform/system/SettingsOpener.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace brivane {

// The desktop's sound settings serve the microphone and sound panes: the first of
// "gnome-control-center sound" and "pavucontrol" found on the search path, started
// detached with fixed arguments. Screen recording and speech recognition have no pane here.
class DesktopSettingsOpener final : public SettingsOpener
{
public:
    // Finds a program on the search path; empty when there is none.
    using Finder = std::function<QString(const QString &program)>;
    // Starts a program detached; false when it did not start.
    using Starter = std::function<bool(const QString &program, const QStringList &arguments)>;

    DesktopSettingsOpener();
    DesktopSettingsOpener(Finder finder, Starter starter);

    [[nodiscard]] bool canOpen(Pane pane) const override;
    bool open(Pane pane) override;

private:
    struct Command {
        QString program;
        QStringList arguments;
    };
    [[nodiscard]] std::optional<Command> soundSettings() const;

    Finder m_find;
    Starter m_start;
};

} // namespace brivane

#pragma once

#include "platform/system/SettingsOpener.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace brivane {

// The desktop's sound settings stand for the sound and microphone pages: the first of
// "gnome-control-center sound" and "pavucontrol" found on PATH, started detached with
// fixed arguments. Dictation and screen recording have no page here.
class DesktopSettingsOpener final : public SettingsOpener
{
public:
    struct Command {
        QString program; // the full path found on PATH
        QStringList arguments;

        bool operator==(const Command &) const = default;
    };

    using FindExecutable = std::function<QString(const QString &name)>;

    // `find` returns the full path of a program on PATH, or nothing.
    explicit DesktopSettingsOpener(FindExecutable find = {});

    [[nodiscard]] bool canOpen(SettingsPane pane) const override;
    void open(SettingsPane pane) override;

    // What `open` starts for the page, if anything.
    [[nodiscard]] std::optional<Command> command(SettingsPane pane) const;

private:
    FindExecutable m_find;
};

} // namespace brivane

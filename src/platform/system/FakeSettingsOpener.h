#pragma once

#include "platform/system/SettingsOpener.h"

#include <QList>
#include <QSet>

namespace brivane {

// Records the panes it is asked to open; only the panes in `available` open.
class FakeSettingsOpener final : public SettingsOpener
{
public:
    [[nodiscard]] bool canOpen(Pane pane) const override { return available.contains(pane); }
    bool open(Pane pane) override
    {
        opened.append(pane);
        return available.contains(pane);
    }

    QSet<Pane> available {Pane::microphone, Pane::sound};
    QList<Pane> opened;
};

} // namespace brivane

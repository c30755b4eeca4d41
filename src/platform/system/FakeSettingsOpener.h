#pragma once

#include "platform/system/SettingsOpener.h"

#include <QList>

namespace brivane {

// Opens the pages listed in `available` and records every request.
class FakeSettingsOpener final : public SettingsOpener
{
public:
    QList<SettingsPane> available {SettingsPane::sound, SettingsPane::microphone};
    QList<SettingsPane> opened;

    bool canOpen(SettingsPane pane) const override { return available.contains(pane); }
    void open(SettingsPane pane) override
    {
        if (canOpen(pane))
            opened.append(pane);
    }
};

} // namespace brivane

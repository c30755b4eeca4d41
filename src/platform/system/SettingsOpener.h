#pragma once

namespace brivane {

// The system settings pages the application points the user to.
enum class SettingsPane {
    sound,
    microphone,
    dictation,
    screenRecording,
};

// Opens a page of the desktop's settings. A page this desktop has no counterpart for cannot
// be opened, and the buttons that lead to it are disabled rather than doing nothing.
class SettingsOpener
{
public:
    virtual ~SettingsOpener() = default;

    [[nodiscard]] virtual bool canOpen(SettingsPane pane) const = 0;
    // Starts the settings program; nothing when the page cannot be opened.
    virtual void open(SettingsPane pane) = 0;
};

} // namespace brivane

#pragma once

namespace brivane {

// Opens a pane of the desktop's own settings. A pane this system has no counterpart for
// cannot be opened, and the button asking for it is shown disabled.
class SettingsOpener
{
public:
    enum class Pane { screenRecording, microphone, speechRecognition, sound };

    virtual ~SettingsOpener() = default;

    [[nodiscard]] virtual bool canOpen(Pane pane) const = 0;
    // False when nothing was opened.
    virtual bool open(Pane pane) = 0;
};

} // namespace brivane

#pragma once

namespace brivane {

// The interview panel's own state: which popover is open and on which face, which columns
// the user hid, and whether each text column follows its live end. Presentation only; it
// starts the same with every panel and is never stored.
struct InterviewPanelState {
    enum class Column { conversation, prompts };

    bool conversationFollows = true;
    bool promptsFollow = true;
    // Each increase asks the column's text view to return to its live end.
    int conversationJump = 0;
    int promptsJump = 0;
    bool showDisplay = false; // the settings popover shows the display settings
    bool showSettings = false;
    bool showInputs = false;
    bool hideConversation = false;
    bool hideInsights = false;

    // The settings button: always reopens on the settings menu.
    void pressSettings()
    {
        showDisplay = false;
        showSettings = !showSettings;
    }
    // "Display settings…": the open popover turns to the display settings.
    void openDisplaySettings() { showDisplay = true; }
    // The menu's commands, "Done" of the display settings, a click outside.
    void closeSettings() { showSettings = false; }
    void openInputs() { showInputs = true; }
    void closeInputs() { showInputs = false; }

    // "Back to live ↓" of a column.
    void backToLive(Column column) { ++(column == Column::conversation ? conversationJump : promptsJump); }
    // A column's text view reported whether it shows its live end.
    void reportFollow(Column column, bool follows)
    {
        (column == Column::conversation ? conversationFollows : promptsFollow) = follows;
    }

    bool operator==(const InterviewPanelState &) const = default;
};

} // namespace brivane

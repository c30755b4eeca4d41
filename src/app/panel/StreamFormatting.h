#pragma once

#include "app/look/StyledText.h"
#include "core/model/PromptEntry.h"
#include "core/model/Transcript.h"

#include <QList>
#include <QString>

#include <optional>

namespace brivane {

// The texts of the panel's two stream columns, the live conversation and the quick
// prompts, built from the session's transcripts and answer cards.
class StreamFormatting
{
public:
    // One run in the stream style: the system font (medium weight when bold), ink or
    // secondary ink, line spacing 4 and paragraph spacing 7.
    [[nodiscard]] static StyledText piece(const QString &text, double size, bool bold, bool secondary);

    // The highlighter-like band behind every visible line of ordinary text: lines that are
    // blank or belong to a code block get none. The opacity is limited to 0…1; at 0 or below
    // nothing changes. Changes `text` in place and returns it.
    static StyledText &withTextBackground(StyledText &text, double opacity);
    [[nodiscard]] static QColor textBackground(double opacity);

    [[nodiscard]] static StyledText conversation(
        const QList<Transcript> &segments, double size, double textBackgroundOpacity);
    // One segment of the conversation: its header, its text and the empty line after it. The
    // conversation is its segments' lines joined (or the waiting line while there are none).
    [[nodiscard]] static StyledText conversationLine(
        const Transcript &segment, double size, double textBackgroundOpacity);
    // `emptyStatus` replaces the waiting line while there are no cards. The hint shown then
    // marks the answer shortcut when the desktop keeps it.
    [[nodiscard]] static StyledText prompts(const QList<PromptEntry> &cards, double size, double textBackgroundOpacity,
        const std::optional<QString> &emptyStatus, bool answerShortcutAvailable = true);
    // The quick prompts are their cards joined, or the waiting text while there are none.
    [[nodiscard]] static StyledText promptsWaiting(double size, double textBackgroundOpacity,
        const std::optional<QString> &emptyStatus, bool answerShortcutAvailable);
    // One card: its header, title, bullets, body and sections, and the rule after it.
    [[nodiscard]] static StyledText promptCard(const PromptEntry &card, double size, double textBackgroundOpacity);

    static constexpr double headerSize = 11;
};

} // namespace brivane

#pragma once

#include "app/look/PiecewiseText.h"
#include "app/look/StyledTextSplice.h"
#include "app/panel/StreamLook.h"
#include "core/model/PromptEntry.h"

#include <QList>
#include <QString>

#include <optional>

namespace brivane {

// The quick prompts' text kept in step with the session's cards: each card is one piece of
// the shown text, so a new card adds its piece and nothing else is formatted again. While
// there are no cards the waiting text is the one piece, and follows the status. A new look
// (font size, text background), and the first card or the last one gone, build the whole
// text again.
class PromptText
{
public:
    // The change that brings the shown pieces to `cards` in this look; empty when nothing
    // changed. The status and the shortcut only matter while there are no cards.
    [[nodiscard]] StyledTextSplice update(const QList<PromptEntry> &cards, double size, double textBackgroundOpacity,
        const std::optional<QString> &emptyStatus, bool answerShortcutAvailable);

private:
    PiecewiseText<PromptEntry, StreamLook> m_text;
};

} // namespace brivane

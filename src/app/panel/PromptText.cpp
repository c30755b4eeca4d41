/*
 * Keeps the prompt column's text current through a PiecewiseText keyed on font size and text
 * background. One formatter builds each card's piece and the other builds the waiting text shown
 * while there are no cards.
 */
#include "app/panel/PromptText.h"

#include "app/panel/StreamFormatting.h"

namespace brivane {

StyledTextSplice PromptText::update(const QList<PromptEntry> &cards, double size, double textBackgroundOpacity,
    const std::optional<QString> &emptyStatus, bool answerShortcutAvailable)
{
    return m_text.update(
        cards, StreamLook {size, textBackgroundOpacity},
        [&](const PromptEntry &card) { return StreamFormatting::promptCard(card, size, textBackgroundOpacity); },
        [&] {
            return StreamFormatting::promptsWaiting(size, textBackgroundOpacity, emptyStatus, answerShortcutAvailable);
        });
}

} // namespace brivane

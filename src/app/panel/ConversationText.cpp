/*
 * Hands the transcripts and the look to the piecewise text, with one formatter that renders a
 * single transcript as its line and another that renders the empty conversation.
 */
#include "app/panel/ConversationText.h"

#include "app/panel/StreamFormatting.h"

namespace brivane {

StyledTextSplice ConversationText::update(const QList<Transcript> &segments, double size, double textBackgroundOpacity)
{
    return m_text.update(
        segments, StreamLook {size, textBackgroundOpacity},
        [&](const Transcript &segment) {
            return StreamFormatting::conversationLine(segment, size, textBackgroundOpacity);
        },
        [&] { return StreamFormatting::conversation({}, size, textBackgroundOpacity); });
}

} // namespace brivane

#pragma once

#include "app/look/PiecewiseText.h"
#include "app/look/StyledTextSplice.h"
#include "app/panel/StreamLook.h"
#include "core/model/Transcript.h"

#include <QList>

namespace brivane {

// The live conversation's text kept in step with the session's transcripts: each segment is
// one piece of the shown text, so a new segment adds its piece and a revised one replaces
// only its own; nothing else is formatted again. A new look (font size, text background),
// and a conversation that starts or empties, build the whole text again.
class ConversationText
{
public:
    // The change that brings the shown pieces to `segments` in this look; empty when
    // nothing changed.
    [[nodiscard]] StyledTextSplice update(const QList<Transcript> &segments, double size, double textBackgroundOpacity);

private:
    PiecewiseText<Transcript, StreamLook> m_text;
};

} // namespace brivane

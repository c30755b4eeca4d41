#include "app/panel/ConversationText.h"

#include "app/panel/StreamFormatting.h"

#include <algorithm>

namespace brivane {

StyledTextSplice ConversationText::update(const QList<Transcript> &segments, double size, double textBackgroundOpacity)
{
    const Look look {size, textBackgroundOpacity};
    StyledTextSplice splice;
    if (m_look != look || segments.isEmpty() || m_segments.isEmpty()) {
        if (m_look == look && segments.isEmpty() && m_segments.isEmpty())
            return splice;
        // Everything: the waiting line comes or goes, or the look changed.
        splice.removed = m_pieces;
        if (segments.isEmpty())
            splice.pieces.append(StreamFormatting::conversation({}, size, textBackgroundOpacity));
        for (const Transcript &segment : segments)
            splice.pieces.append(StreamFormatting::conversationLine(segment, size, textBackgroundOpacity));
    } else {
        // The segments that changed lie between an unchanged start and an unchanged end. (Read
        // through a const list: indexing a shared one would copy it.)
        const QList<Transcript> &shown = m_segments;
        const qsizetype common = std::min(shown.size(), segments.size());
        qsizetype first = 0;
        while (first < common && shown[first] == segments[first])
            ++first;
        qsizetype same = 0;
        while (same < common - first && shown[shown.size() - 1 - same] == segments[segments.size() - 1 - same])
            ++same;
        if (first + same == segments.size() && first + same == shown.size())
            return splice;
        splice.first = first;
        splice.removed = shown.size() - first - same;
        for (qsizetype i = first; i < segments.size() - same; ++i)
            splice.pieces.append(StreamFormatting::conversationLine(segments[i], size, textBackgroundOpacity));
    }
    m_look = look;
    m_segments = segments;
    m_pieces += splice.pieces.size() - splice.removed;
    return splice;
}

} // namespace brivane

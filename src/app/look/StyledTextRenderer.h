#pragma once

#include "app/look/StyledText.h"

#include <QList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFrameFormat>

class QTextDocument;
class QTextCursor;

namespace brivane {

// Keeps a QTextDocument showing a StyledText. A new text replaces only what differs from the
// one shown before, from the first changed paragraph (or code block) on, so a stream that
// grows at its end lays out only its end. Text goes in through cursors with formats: nothing
// of it is read as markup or links.
class StyledTextRenderer
{
public:
    explicit StyledTextRenderer(QTextDocument *document);

    // Returns whether the text differed from the one shown.
    bool show(const StyledText &text);
    [[nodiscard]] const StyledText &shown() const { return m_shown; }

    [[nodiscard]] static QTextCharFormat characterFormat(const CharacterStyle &style);
    [[nodiscard]] static QTextBlockFormat blockFormat(const ParagraphStyle &style);
    [[nodiscard]] static QTextFrameFormat frameFormat(const CodeFrame &frame);

private:
    // A plain paragraph (its line feed included) or a whole code block.
    struct Segment {
        qsizetype from = 0;
        qsizetype to = 0;
        int frame = -1; // the code frame's index; -1 for a plain paragraph
        // Document state before the segment was inserted.
        int documentStart = 0;
        bool pendingBreak = false;
    };

    [[nodiscard]] static QList<Segment> segmentsOf(const StyledText &text);
    [[nodiscard]] static qsizetype commonPrefix(const StyledText &a, const StyledText &b);
    void insertSegment(QTextCursor &cursor, const StyledText &text, Segment &segment);
    void insertRuns(QTextCursor &cursor, const StyledText &text, qsizetype from, qsizetype to);

    QTextDocument *m_document;
    StyledText m_shown;
    QList<Segment> m_segments;
    bool m_pendingBreak = false;
};

} // namespace brivane

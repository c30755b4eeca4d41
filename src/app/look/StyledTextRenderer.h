#pragma once

#include "app/look/StyledText.h"
#include "app/look/StyledTextSplice.h"

#include <QList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFrameFormat>

class QTextDocument;
class QTextCursor;

namespace brivane {

// Keeps a QTextDocument showing a StyledText. A new text replaces only what differs from the
// one shown before, from the first changed paragraph (or code block) on, so a stream that
// grows at its end lays out only its end. A text shown as pieces (one per conversation line)
// changes piece by piece: a splice rewrites only the pieces it names, wherever they are.
// Text goes in through cursors with formats: nothing of it is read as markup or links.
class StyledTextRenderer
{
public:
    explicit StyledTextRenderer(QTextDocument *document);

    // Shows `text` as one piece. Returns whether the text differed from the one shown.
    bool show(const StyledText &text);
    // Applies `splice` to the shown pieces; the document outside them stays as it is. Pieces
    // meet at paragraph boundaries: every piece but the last ends in a line feed. Returns
    // whether the text differed.
    bool show(const StyledTextSplice &splice);
    // The pieces joined: the text the document shows.
    [[nodiscard]] StyledText shown() const;
    [[nodiscard]] qsizetype pieceCount() const { return m_pieces.size(); }

    [[nodiscard]] static QTextCharFormat characterFormat(const CharacterStyle &style);
    [[nodiscard]] static QTextBlockFormat blockFormat(const ParagraphStyle &style);
    [[nodiscard]] static QTextFrameFormat frameFormat(const CodeFrame &frame);

private:
    // A plain paragraph (its line feed included) or a whole code block of one piece.
    struct Segment {
        qsizetype from = 0;
        qsizetype to = 0;
        int frame = -1; // the code frame's index; -1 for a plain paragraph
        // Document state before the segment was inserted; the position counts from the
        // piece's start.
        int documentStart = 0;
        bool pendingBreak = false;
    };

    struct Piece {
        StyledText text;
        QList<Segment> segments;
        int documentStart = 0;
        // Whether a paragraph break was due where the piece starts and where it ends. A piece
        // that starts without one shares its first block with what stands before it.
        bool breakBefore = false;
        bool breakAfter = false;
    };

    [[nodiscard]] static QList<Segment> segmentsOf(const StyledText &text);
    [[nodiscard]] static qsizetype commonPrefix(const StyledText &a, const StyledText &b);
    [[nodiscard]] int documentEnd() const;
    [[nodiscard]] int pieceEnd(qsizetype index) const;
    // Inserts the piece's segments from `firstSegment` on at the cursor.
    void insertPiece(QTextCursor &cursor, Piece &piece, qsizetype firstSegment, bool pendingBreak);
    void insertSegment(
        QTextCursor &cursor, const StyledText &text, Segment &segment, int pieceStart, bool &pendingBreak);
    void insertRuns(QTextCursor &cursor, const StyledText &text, qsizetype from, qsizetype to);
    void shiftPieces(qsizetype from, int delta);
    void resetIfEmpty(QTextCursor &cursor);
    // Rewrites the pieces from `index` on whose start no longer fits what now stands before them.
    void settleFrom(QTextCursor &cursor, qsizetype index);

    QTextDocument *m_document;
    QList<Piece> m_pieces;
};

} // namespace brivane

/*
 * Mirrors a StyledText, or a list of StyledText pieces, into a QTextDocument and updates it in
 * place. segmentsOf splits each piece into segments: one per plain paragraph, and one per stretch
 * of lines sharing a code-frame index, which becomes a QTextFrame. Pieces and segments record
 * where they start and whether a block break was still owed before them. show can therefore delete
 * from the first changed segment or piece and insert only new content, then shift the starts of
 * later pieces. The constructor empties the document; the offsets kept afterwards describe only
 * what this class inserts.
 */
#include "app/look/StyledTextRenderer.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>

namespace brivane {

namespace {

const QStringList &systemFamilies()
{
    // Read once on first use: the application font's first family, or family() when families() is
    // empty. A later change of the application font is not picked up.
    static const QStringList families {QGuiApplication::font().families().value(0, QGuiApplication::font().family())};
    return families;
}

const QStringList &monospaceFamilies()
{
    static const QStringList families {
        QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), QStringLiteral("monospace")};
    return families;
}

// A block that only separates frames, or stands before a first frame, takes no height.
QTextBlockFormat collapsedBlock()
{
    QTextBlockFormat format;
    // A fixed line height of zero makes the block take no height even though it still exists in
    // the document.
    format.setLineHeight(0, QTextBlockFormat::FixedHeight);
    return format;
}

// The document reads these code points as frame boundaries; in outside text they are
// shown as replacement characters instead.
QString withoutFrameMarkers(QString text)
{
    for (QChar &c : text)
        if (c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1)
            c = QChar::ReplacementCharacter;
    return text;
}

// The paragraph style of the character at `position`.
const ParagraphStyle *paragraphAt(const StyledText &text, qsizetype position)
{
    const StyledRun *run = text.runAt(position);
    return run ? &run->paragraph : nullptr;
}

} // namespace

StyledTextRenderer::StyledTextRenderer(QTextDocument *document)
    : m_document(document)
{
    // Undo is turned off, so the many small edits made here keep no history in the document.
    m_document->setUndoRedoEnabled(false);
    QTextCursor cursor(m_document);
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // Clears the block format left over on the remaining empty block, so the first insert starts
    // from defaults.
    cursor.setBlockFormat(QTextBlockFormat());
}

QTextCharFormat StyledTextRenderer::characterFormat(const CharacterStyle &style)
{
    QFont font;
    font.setFamilies(style.family == CharacterStyle::Family::monospace ? monospaceFamilies() : systemFamilies());
    if (style.family == CharacterStyle::Family::monospace)
        font.setStyleHint(QFont::Monospace);
    // Sizes are applied as pixel sizes, rounded and at least 1: a size of 12.4 gives 12 px.
    font.setPixelSize(std::max(1, qRound(style.size)));
    font.setWeight(QFont::Weight(style.weight));
    font.setItalic(style.italic);
    font.setStrikeOut(style.strikethrough);
    QTextCharFormat format;
    // FontPropertiesAll makes every font property explicit, so nothing is inherited from the block
    // or the document.
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(style.color);
    if (style.background)
        format.setBackground(*style.background);
    return format;
}

QTextBlockFormat StyledTextRenderer::blockFormat(const ParagraphStyle &style)
{
    QTextBlockFormat format;
    // LineDistanceHeight adds `lineSpacing` between lines instead of setting a fixed height.
    format.setLineHeight(style.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    format.setBottomMargin(style.paragraphSpacing);
    if (style.headIndent > 0) {
        // A left margin of headIndent plus a negative text indent puts the first line back at the
        // edge while wrapped lines start at the indent.
        format.setLeftMargin(style.headIndent);
        format.setTextIndent(-style.headIndent);
    }
    QList<QTextOption::Tab> tabs;
    if (style.tabStop)
        tabs.append(QTextOption::Tab(*style.tabStop, QTextOption::LeftTab));
    if (style.defaultTabInterval && *style.defaultTabInterval > 0)
        for (int i = 1; i <= 40; ++i)
            tabs.append(QTextOption::Tab(*style.defaultTabInterval * i, QTextOption::LeftTab));
    if (!tabs.isEmpty())
        format.setTabPositions(tabs);
    return format;
}

QTextFrameFormat StyledTextRenderer::frameFormat(const CodeFrame &frame)
{
    QTextFrameFormat format;
    format.setBackground(frame.background);
    format.setBorder(frame.borderWidth);
    format.setBorderBrush(frame.borderColor);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setPadding(frame.padding);
    format.setMargin(0);
    format.setBottomMargin(frame.bottomMargin);
    // The frame fills the full width available.
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    return format;
}

QList<StyledTextRenderer::Segment> StyledTextRenderer::segmentsOf(const StyledText &text)
{
    QList<Segment> segments;
    qsizetype position = 0;
    qsizetype paragraphStart = 0;
    int paragraphFrame = -1;
    bool atParagraphStart = true;
    // Closes the paragraph [paragraphStart, end). A code paragraph that directly follows one with
    // the same frame extends that segment, so a code block becomes one segment; a plain paragraph
    // always starts its own. Example: "a\n" plain, then "x\ny\n" in frame 0, gives [0,2) plain and
    // [2,6) in frame 0.
    auto close = [&](qsizetype end) {
        if (paragraphFrame >= 0 && !segments.isEmpty() && segments.last().frame == paragraphFrame
            && segments.last().to == paragraphStart) {
            segments.last().to = end;
        } else {
            segments.append(Segment {paragraphStart, end, paragraphFrame, 0, false});
        }
    };
    for (const StyledRun &run : text.runs()) {
        const int frame = run.paragraph.codeFrame ? run.paragraph.codeFrame->index : -1;
        qsizetype offset = 0;
        while (offset < run.text.size()) {
            if (atParagraphStart) {
                paragraphStart = position + offset;
                paragraphFrame = frame;
                atParagraphStart = false;
            }
            const qsizetype lineFeed = run.text.indexOf(u'\n', offset);
            if (lineFeed < 0) {
                offset = run.text.size();
                break;
            }
            offset = lineFeed + 1;
            // The line feed belongs to the paragraph it ends, so the segment ends just after it.
            close(position + offset);
            atParagraphStart = true;
        }
        position += run.text.size();
    }
    // A last paragraph without a line feed still gets its segment.
    if (!atParagraphStart)
        close(position);
    return segments;
}

qsizetype StyledTextRenderer::commonPrefix(const StyledText &a, const StyledText &b)
{
    qsizetype prefix = 0;
    const QList<StyledRun> &left = a.runs();
    const QList<StyledRun> &right = b.runs();
    // Runs are compared in order; the first difference in style ends the shared prefix at that
    // run's start.
    for (qsizetype i = 0; i < std::min(left.size(), right.size()); ++i) {
        const StyledRun &x = left[i];
        const StyledRun &y = right[i];
        if (x.character != y.character || x.paragraph != y.paragraph)
            return prefix;
        if (x.text == y.text) {
            prefix += x.text.size();
            continue;
        }
        const qsizetype length = std::min(x.text.size(), y.text.size());
        qsizetype same = 0;
        while (same < length && x.text[same] == y.text[same])
            ++same;
        // Within the first run whose text differs, the shared characters count: "hello" against
        // "help" adds 3.
        return prefix + same;
    }
    return prefix;
}

void StyledTextRenderer::insertRuns(QTextCursor &cursor, const StyledText &text, qsizetype from, qsizetype to)
{
    // Inserts the characters of [from, to) except line feeds, which become block breaks.
    const QList<StyledRun> &runs = text.runs();
    const ParagraphStyle *lastParagraph = nullptr;
    QTextBlockFormat lastBlock;
    qsizetype position = 0;
    // The first text placed in a fresh block also sets that block's character format, so an empty
    // block end matches the text's look.
    bool blockStart = cursor.atBlockStart();
    for (qsizetype index = 0; index < runs.size(); ++index) {
        const StyledRun &run = runs[index];
        const qsizetype runEnd = position + run.text.size();
        if (runEnd <= from) {
            position = runEnd;
            continue;
        }
        if (position >= to)
            break;
        const qsizetype start = std::max(from, position);
        const qsizetype end = std::min(to, runEnd);
        const QStringView piece = QStringView(run.text).mid(start - position, end - start);
        const QTextCharFormat format = characterFormat(run.character);
        qsizetype pieceStart = 0;
        while (pieceStart < piece.size()) {
            const qsizetype lineFeed = piece.indexOf(u'\n', pieceStart);
            const qsizetype pieceEnd = lineFeed < 0 ? piece.size() : lineFeed;
            if (pieceEnd > pieceStart) {
                if (blockStart)
                    cursor.setBlockCharFormat(format);
                cursor.insertText(withoutFrameMarkers(piece.mid(pieceStart, pieceEnd - pieceStart).toString()), format);
                blockStart = false;
            }
            if (lineFeed < 0)
                break;
            // Only code blocks hold line feeds inside one segment; the next paragraph starts
            // in this run or the next one.
            const qsizetype next = start + lineFeed + 1;
            // A feed at exactly `to` opens no block. The segment's closing break is left to the
            // next segment through pendingBreak.
            if (next < to) {
                const ParagraphStyle *paragraph = next < runEnd ? &run.paragraph
                    : index + 1 < runs.size()                   ? &runs[index + 1].paragraph
                                                                : nullptr;
                // The block format is rebuilt only when the new paragraph style differs from the
                // last one used.
                if (!lastParagraph || !paragraph || !(*paragraph == *lastParagraph)) {
                    lastParagraph = paragraph;
                    lastBlock = paragraph ? blockFormat(*paragraph) : QTextBlockFormat();
                }
                cursor.insertBlock(lastBlock, format);
                blockStart = true;
            }
            pieceStart = lineFeed + 1;
        }
        position = runEnd;
    }
}

void StyledTextRenderer::insertSegment(
    QTextCursor &cursor, const StyledText &text, Segment &segment, int pieceStart, bool &pendingBreak)
{
    // Segment starts are kept relative to the piece's start, so moving a piece does not move its
    // segments.
    segment.documentStart = cursor.position() - pieceStart;
    segment.pendingBreak = pendingBreak;
    const ParagraphStyle *paragraph = paragraphAt(text, segment.from);
    const ParagraphStyle style = paragraph ? *paragraph : ParagraphStyle();

    if (segment.frame < 0) {
        const StyledRun *run = text.runAt(segment.from);
        const QTextCharFormat format = run ? characterFormat(run->character) : QTextCharFormat();
        // After a paragraph that ended in a line feed, a new block is opened. Otherwise the
        // current block is reused, whether that is the document's first block or the collapsed
        // block left after a frame.
        if (pendingBreak)
            cursor.insertBlock(blockFormat(style), format);
        else
            cursor.setBlockFormat(blockFormat(style));
        insertRuns(cursor, text, segment.from, segment.to);
        // Every plain paragraph but a last one without a line feed ends in one.
        pendingBreak = segment.to < text.length() || text.runs().last().text.endsWith(u'\n');
        return;
    }

    // A frame inserted right after a paragraph ends that paragraph's block; a frame at the
    // start or after another frame leaves an empty block before it, which is collapsed.
    if (!pendingBreak)
        cursor.setBlockFormat(collapsedBlock());
    // insertFrame leaves the cursor in the frame's first block, and the segment's lines are
    // written there.
    QTextFrame *frame = cursor.insertFrame(frameFormat(*style.codeFrame));
    cursor.setBlockFormat(blockFormat(style));
    insertRuns(cursor, text, segment.from, segment.to);
    // Jumps past the frame into the block after it, which is collapsed and takes whatever comes
    // next.
    cursor.setPosition(frame->lastPosition() + 1);
    cursor.setBlockFormat(collapsedBlock());
    // The next content goes into that collapsed block, so no break is owed.
    pendingBreak = false;
}

void StyledTextRenderer::resetIfEmpty(QTextCursor &cursor)
{
    // An empty document looks like a new one.
    if (documentEnd() != 0)
        return;
    // Clears block and character formats left behind by deleted content.
    cursor.setPosition(0);
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(QTextCharFormat());
}

int StyledTextRenderer::documentEnd() const
{
    // characterCount includes the final paragraph separator, so this is the last position text can
    // be inserted at; an empty document gives 0.
    return m_document->characterCount() - 1;
}

int StyledTextRenderer::pieceEnd(qsizetype index) const
{
    // A piece ends where the next one starts; the last piece ends at the document's end.
    return index + 1 < m_pieces.size() ? m_pieces[index + 1].documentStart : documentEnd();
}

void StyledTextRenderer::insertPiece(QTextCursor &cursor, Piece &piece, qsizetype firstSegment, bool pendingBreak)
{
    // A piece records its start and leading break only when written from its first segment.
    // Resuming mid-piece, as show(text) does, keeps the values it already has.
    if (firstSegment == 0) {
        piece.documentStart = cursor.position();
        piece.breakBefore = pendingBreak;
    }
    for (qsizetype i = firstSegment; i < piece.segments.size(); ++i)
        insertSegment(cursor, piece.text, piece.segments[i], piece.documentStart, pendingBreak);
    // Passed on to the next piece as the break it owes.
    piece.breakAfter = pendingBreak;
}

void StyledTextRenderer::shiftPieces(qsizetype from, int delta)
{
    if (delta == 0)
        return;
    for (qsizetype i = from; i < m_pieces.size(); ++i)
        m_pieces[i].documentStart += delta;
}

void StyledTextRenderer::settleFrom(QTextCursor &cursor, qsizetype index)
{
    // A piece keeps its blocks untouched by edits before it only when it opened its first
    // block itself and a break is still due where it starts.
    for (; index < m_pieces.size(); ++index) {
        // The previous piece's trailing break, which may have changed because of the edit before
        // this piece.
        const bool pendingBreak = index > 0 && m_pieces[index - 1].breakAfter;
        Piece &piece = m_pieces[index];
        // This piece is left as it is, so every piece after it keeps its blocks too; those pieces
        // were already moved by shiftPieces.
        if (piece.breakBefore && pendingBreak)
            return;
        const int end = pieceEnd(index);
        cursor.setPosition(piece.documentStart);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        insertPiece(cursor, piece, 0, pendingBreak);
        // Rebuilding can change the piece's length, so the pieces after it move by the difference.
        shiftPieces(index + 1, cursor.position() - end);
    }
}

bool StyledTextRenderer::show(const StyledText &text)
{
    // One piece takes the in-place path. With none or several, the text becomes a splice that
    // replaces them all with one piece; an empty text on an empty renderer changes nothing.
    if (m_pieces.size() != 1) {
        if (m_pieces.isEmpty() && text.isEmpty())
            return false;
        return show(StyledTextSplice {0, m_pieces.size(), {text}});
    }
    Piece &piece = m_pieces.first();
    const qsizetype prefix = commonPrefix(piece.text, text);
    // A full prefix alone is not enough ("ab" is a prefix of "abc"), so the texts are also
    // compared whole.
    if (prefix == text.length() && text == piece.text)
        return false;
    QList<Segment> segments = segmentsOf(text);

    // The first segment that is not the same in both texts.
    const QList<Segment> &shown = piece.segments;
    qsizetype first = 0;
    // A segment is kept when its bounds and its plain-or-code kind match and it lies wholly inside
    // the shared prefix. Streaming "a\nb" to "a\nbc" gives prefix 3: [0,2) is kept, while [2,3)
    // against [2,4) is not.
    while (first < shown.size() && first < segments.size() && shown[first].to == segments[first].to
        && shown[first].from == segments[first].from && (shown[first].frame < 0) == (segments[first].frame < 0)
        && shown[first].to <= prefix)
        ++first;
    for (qsizetype i = 0; i < first; ++i) {
        // Kept segments are still in the document where they were, so their recorded starts stay
        // valid.
        segments[i].documentStart = shown[i].documentStart;
        segments[i].pendingBreak = shown[i].pendingBreak;
    }

    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    bool pendingBreak = piece.breakAfter;
    if (first < shown.size()) {
        // With one piece, the piece ends at the document end, so everything from the first changed
        // segment onward is deleted.
        cursor.setPosition(piece.documentStart + shown[first].documentStart);
        pendingBreak = shown[first].pendingBreak;
        cursor.setPosition(documentEnd(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else {
        // Every segment matched, so the new segments are appended after the piece, starting with
        // the break it already owed.
        cursor.setPosition(documentEnd());
    }
    piece.text = text;
    piece.segments = std::move(segments);
    insertPiece(cursor, piece, first, pendingBreak);
    resetIfEmpty(cursor);
    cursor.endEditBlock();
    return true;
}

bool StyledTextRenderer::show(const StyledTextSplice &splice)
{
    // Bounds are clamped: a first past the end appends, and removed never goes past the last
    // piece.
    const qsizetype first = std::clamp<qsizetype>(splice.first, 0, m_pieces.size());
    const qsizetype removed = std::clamp<qsizetype>(splice.removed, 0, m_pieces.size() - first);
    // Replacing pieces with equal texts changes nothing and returns false.
    if (removed == splice.pieces.size()) {
        bool same = true;
        for (qsizetype i = 0; i < removed && same; ++i)
            same = m_pieces[first + i].text == splice.pieces[i];
        if (same)
            return false;
    }

    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    // Document offsets of the replaced span; a span at the end stops at the document end.
    const int start = first < m_pieces.size() ? m_pieces[first].documentStart : documentEnd();
    const int end = first + removed < m_pieces.size() ? m_pieces[first + removed].documentStart : documentEnd();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();

    QList<Piece> inserted;
    inserted.reserve(splice.pieces.size());
    // The first new piece starts with whatever break the piece before it owes.
    bool pendingBreak = first > 0 && m_pieces[first - 1].breakAfter;
    for (const StyledText &text : splice.pieces) {
        Piece piece {text, segmentsOf(text)};
        insertPiece(cursor, piece, 0, pendingBreak);
        pendingBreak = piece.breakAfter;
        inserted.append(std::move(piece));
    }
    // How far the pieces after the span move: the inserted length minus the removed length.
    const int delta = cursor.position() - end;
    // New pieces take the places of removed ones first, so a revised line moves no other piece.
    const qsizetype kept = std::min(removed, inserted.size());
    // Removing one piece and inserting three overwrites one slot, then adds two empty slots and
    // fills them.
    std::move(inserted.begin(), inserted.begin() + kept, m_pieces.begin() + first);
    if (removed > kept) {
        m_pieces.remove(first + kept, removed - kept);
    } else if (inserted.size() > kept) {
        m_pieces.insert(first + kept, inserted.size() - kept, Piece {});
        std::move(inserted.begin() + kept, inserted.end(), m_pieces.begin() + first + kept);
    }
    shiftPieces(first + inserted.size(), delta);
    // Pieces after the span may now owe a different leading break, so they are rebuilt until one
    // is unaffected.
    settleFrom(cursor, first + inserted.size());
    resetIfEmpty(cursor);
    cursor.endEditBlock();
    return true;
}

StyledText StyledTextRenderer::shown() const
{
    StyledText text;
    for (const Piece &piece : m_pieces)
        text.append(piece.text);
    return text;
}

} // namespace brivane

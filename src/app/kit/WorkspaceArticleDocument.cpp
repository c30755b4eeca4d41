/*
 * Turns study-article Markdown into a QTextDocument. StudyBlock::parse splits the text into
 * blocks, and one ArticleWriter appends each block at the end through a single cursor: a heading
 * or paragraph block, a bordered frame of code lines, or a table with fixed column widths.
 * insertInline handles inline Markdown in headings, paragraphs and table cells, and appends each
 * openable link to the caller's list with its index as the anchor href. The writer tracks whether
 * the cursor sits on an empty block it may fill. That lets it use the document's starting block,
 * and the block left after each frame or table, instead of adding new ones.
 */
#include "app/kit/WorkspaceArticleDocument.h"

#include "app/kit/StudyArticle.h"
#include "app/kit/StudyBlock.h"
#include "app/kit/WorkspaceStyle.h"
#include "core/network/SafeUrl.h"
#include "core/panel/CodeComments.h"
#include "core/panel/InlineMarkdown.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace brivane {

namespace {

// Top margin between consecutive blocks, frames and tables; the very first item gets none.
constexpr int blockSpacing = 24;
// Extra top margin of a heading, on top of blockSpacing: a heading after other content sits 24 +
// 12 = 36 below it, and a first heading sits 12 below the top.
constexpr int headingSpace = 12;
// Every table column gets this fixed width, so a table of 3 columns asks for 3 × 170 before
// borders and padding.
constexpr int tableColumnWidth = 170;

// The starting character format for every run: the given font in the ink colour, to which
// insertInline adds span styling.
QTextCharFormat baseFormat(const QFont &font)
{
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(WorkspaceStyle::ink());
    return format;
}

// Inline Markdown of one text, in the given base format.
void insertInline(QTextCursor &cursor, const QString &text, const QTextCharFormat &base, QStringList &links)
{
    // Each parsed span is written as its own run from a fresh copy of base, so one span's styling
    // never carries into the next.
    for (const InlineMarkdown::Span &span : InlineMarkdown::parse(text, InlineMarkdown::Links::keep)) {
        QTextCharFormat format = base;
        // Strong text never lowers the weight: on a DemiBold heading it stays DemiBold, and a
        // heavier base keeps its own weight.
        if (span.strong)
            format.setFontWeight(std::max(int(QFont::DemiBold), base.fontWeight()));
        if (span.emphasis)
            format.setFontItalic(true);
        if (span.strikethrough)
            format.setFontStrikeOut(true);
        // Inline code is monospaced 2 smaller than the base pixel size but never below 11: a 16
        // base gives 14, a 12 base gives 11.
        if (span.code) {
            format.setFont(WorkspaceStyle::monospaced(std::max(11, base.font().pixelSize() - 2)));
            format.setBackground(WorkspaceStyle::tint());
        }
        // Only a link that may be opened is shown as one; its target shows on hover.
        if (!span.link.isEmpty() && safeUrl(span.link)) {
            format.setAnchor(true);
            // The href is the link's index in links, not its URL: the first accepted link gets
            // "0", the next "1". The append below keeps anchors and list in step.
            format.setAnchorHref(QString::number(links.size()));
            format.setForeground(WorkspaceStyle::accent());
            format.setFontUnderline(true);
            format.setToolTip(span.link);
            links.append(span.link);
        }
        cursor.insertText(span.text, format);
    }
}

// Block format of a text block: blockSpacing above unless it is the first item, plus extraTop, and
// a positive lineSpacing adds that distance between its lines.
QTextBlockFormat blockFormat(bool first, int extraTop = 0, int lineSpacing = 0)
{
    QTextBlockFormat format;
    format.setTopMargin((first ? 0 : blockSpacing) + extraTop);
    if (lineSpacing > 0)
        format.setLineHeight(lineSpacing, QTextBlockFormat::LineDistanceHeight);
    return format;
}

// Writes the blocks one after another at the end of the document.
class ArticleWriter
{
public:
    // A cursor built on the document starts at its beginning, which after clear() is its one empty
    // block; that is why m_reuse starts true.
    ArticleWriter(QTextDocument *document, QStringList &links)
        : m_cursor(document)
        , m_links(links)
    { }

    // Dispatches on the block kind. After any block, even a table skipped for having no cells,
    // m_first is false and later items get the top spacing.
    void write(const StudyBlock &block)
    {
        switch (block.kind) {
        case StudyBlock::Kind::heading:
            writeHeading(block);
            break;
        case StudyBlock::Kind::paragraph:
            writeParagraph(block);
            break;
        case StudyBlock::Kind::code:
            writeCode(block);
            break;
        case StudyBlock::Kind::table:
            writeTable(block);
            break;
        }
        m_first = false;
    }

    // After the last block: a trailing empty block takes no room.
    void finish()
    {
        // Collapses the unused block left after a final frame or table. An empty article leaves
        // the document's one block untouched, because m_first is still true.
        if (m_reuse && !m_first)
            collapse();
    }

private:
    // Starts the next text block by filling the reusable empty block in place when there is one,
    // otherwise inserting a new one; either way no block is left to reuse.
    void nextBlock(const QTextBlockFormat &format, const QTextCharFormat &chars)
    {
        if (m_reuse) {
            m_cursor.setBlockFormat(format);
            m_cursor.setBlockCharFormat(chars);
        } else {
            m_cursor.insertBlock(format, chars);
        }
        m_reuse = false;
    }

    // Before a frame or table: the empty block in front of it takes no room.
    void collapse()
    {
        // A zero fixed line height with a size-1 font keeps an empty block from adding visible
        // space between items.
        QTextBlockFormat none;
        none.setLineHeight(0, QTextBlockFormat::FixedHeight);
        m_cursor.setBlockFormat(none);
        QTextCharFormat tiny;
        tiny.setFont(WorkspaceStyle::font(1));
        m_cursor.setBlockCharFormat(tiny);
    }

    // A frame or table goes after an empty, collapsed block; a new block is inserted only when the
    // current one already holds content.
    void beforeFrame()
    {
        if (!m_reuse)
            m_cursor.insertBlock();
        collapse();
    }

    void writeHeading(const StudyBlock &block)
    {
        // Levels 1 and 2 use size 25 and deeper levels 20, both DemiBold; the level is also
        // recorded as the block's heading level.
        const QTextCharFormat chars = baseFormat(WorkspaceStyle::font(block.level <= 2 ? 25 : 20, QFont::DemiBold));
        QTextBlockFormat format = blockFormat(m_first, headingSpace);
        format.setHeadingLevel(block.level);
        nextBlock(format, chars);
        insertInline(m_cursor, block.text, chars, m_links);
    }

    void writeParagraph(const StudyBlock &block)
    {
        const QTextCharFormat chars = baseFormat(WorkspaceStyle::font(16));
        // Paragraphs use size 16 with 7 of extra distance between lines.
        nextBlock(blockFormat(m_first, 0, 7), chars);
        // Line breaks inside a paragraph stay line breaks of the same paragraph.
        QString text = StudyArticle::paragraphText(block.text);
        text.replace(u'\n', QChar::LineSeparator);
        insertInline(m_cursor, text, chars, m_links);
    }

    void writeCode(const StudyBlock &block)
    {
        // The frame spans the full width with 20 of padding; its top margin stands in for the
        // blockSpacing a text block would get.
        beforeFrame();
        QTextFrameFormat frame;
        frame.setBackground(WorkspaceStyle::tint());
        frame.setBorder(1);
        frame.setBorderBrush(WorkspaceStyle::line());
        frame.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        frame.setPadding(20);
        frame.setTopMargin(m_first ? 0 : blockSpacing);
        frame.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        // insertFrame leaves the cursor inside the frame's first block, which takes the code line
        // format before any text is written.
        m_cursor.insertFrame(frame);
        QTextBlockFormat lines;
        lines.setNonBreakableLines(true);
        lines.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
        const QTextCharFormat code = baseFormat(WorkspaceStyle::monospaced(13));
        m_cursor.setBlockFormat(lines);
        m_cursor.setBlockCharFormat(code);
        // Comment tokens keep the code font but take the comment colour; other tokens use the
        // plain code format.
        for (const CodeComments::Token &token : CodeComments::tokens(block.text, block.language)) {
            QTextCharFormat format = code;
            if (token.comment)
                format.setForeground(WorkspaceStyle::codeComment());
            // Each code line is a block, so long lines never wrap but scroll.
            const QStringList pieces = token.text.split(u'\n');
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                // A newline inside a token starts a new block: the token "a\nb" writes "a", a
                // block break, then "b", and a trailing newline leaves an empty line.
                if (i > 0)
                    m_cursor.insertBlock(lines, code);
                m_cursor.insertText(pieces[i], format);
            }
        }
        // Moving to End leaves the frame for the empty block after it, which the next item then
        // reuses.
        m_cursor.movePosition(QTextCursor::End);
        m_reuse = true;
    }

    void writeTable(const StudyBlock &block)
    {
        // The column count is the longest row, so ragged rows still fit: rows of 2 and 3 cells
        // give 3 columns. No cells at all writes nothing.
        qsizetype columns = 0;
        for (const QStringList &row : block.rows)
            columns = std::max(columns, row.size());
        if (columns == 0)
            return;
        beforeFrame();
        QTextTableFormat table;
        table.setBorder(1);
        table.setBorderBrush(WorkspaceStyle::line());
        table.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        table.setBorderCollapse(true);
        table.setCellSpacing(0);
        table.setCellPadding(12);
        table.setTopMargin(m_first ? 0 : blockSpacing);
        table.setAlignment(Qt::AlignLeft);
        table.setColumnWidthConstraints(
            QList<QTextLength>(columns, QTextLength(QTextLength::FixedLength, tableColumnWidth)));
        QTextTable *grid = m_cursor.insertTable(int(block.rows.size()), int(columns), table);
        // Row 0 is styled as the header row: tinted background and DemiBold text.
        for (int r = 0; r < block.rows.size(); ++r) {
            const bool header = r == 0;
            for (int c = 0; c < columns; ++c) {
                QTextTableCell cell = grid->cellAt(r, c);
                // Every cell gets its background, even one past the end of a short row, so the
                // grid is shaded evenly; only cells that have text get content.
                QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                cellFormat.setBackground(header ? WorkspaceStyle::tint() : WorkspaceStyle::white());
                cell.setFormat(cellFormat);
                if (c >= block.rows[r].size())
                    continue;
                // Each cell is written through its own cursor, so m_cursor stays where the table
                // was inserted until it moves to End.
                QTextCursor inCell = cell.firstCursorPosition();
                insertInline(inCell, block.rows[r][c],
                    baseFormat(WorkspaceStyle::font(14, header ? QFont::DemiBold : QFont::Normal)), m_links);
            }
        }
        // As after a code frame, the cursor lands on the empty block after the table and marks it
        // for reuse.
        m_cursor.movePosition(QTextCursor::End);
        m_reuse = true;
    }

    QTextCursor m_cursor;
    // Shared with the caller: every anchor href written is an index into this list.
    QStringList &m_links;
    // True until the first block is dispatched; it removes the top spacing from the first item.
    bool m_first = true;
    // The document starts with one empty block, and a frame or table leaves one after it:
    // the next text block takes that one instead of adding another.
    bool m_reuse = true;
};

} // namespace

void WorkspaceArticleDocument::write(QTextDocument *document, const QString &markdown, QStringList &links)
{
    document->clear();
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    ArticleWriter writer(document, links);
    for (const StudyBlock &block : StudyBlock::parse(markdown))
        writer.write(block);
    writer.finish();
}

} // namespace brivane

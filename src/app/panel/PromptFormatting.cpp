/*
 * Turns a prompt's markdown-like text into StyledText line by line. Fenced code becomes code
 * blocks, heading, bullet, numbered and quote lines get a marker and a hanging indent, and other
 * lines become plain paragraphs with inline emphasis. render normalises line endings and feeds
 * each line to a Renderer, whose state holds the open fence, its collected code lines and whether
 * a text line has been seen yet; finish flushes any unclosed fence. section chooses between a bare
 * code block and render, and inlineText styles the spans InlineMarkdown finds.
 */
#include "app/panel/PromptFormatting.h"

#include "app/panel/CodePresentation.h"
#include "app/panel/InterviewGlass.h"
#include "core/foundation/TextUnits.h"
#include "core/foundation/UnicodeRegex.h"
#include "core/panel/InlineMarkdown.h"

#include <QRegularExpression>

#include <algorithm>

namespace brivane {

namespace {

CharacterStyle plainStyle(double size)
{
    CharacterStyle style;
    style.size = size;
    style.color = InterviewGlass::ink();
    return style;
}

// An empty marker means a plain paragraph with wider spacing. A marker gets a hanging indent sized
// from its graphemes: "12." at size 14 gives 4 × 14 × 0.65 = 36.4, while "•" gives 2 × 14 × 0.65 =
// 18.2, and the indent is never below 18.
ParagraphStyle lineParagraph(const QString &marker, double size)
{
    ParagraphStyle paragraph;
    paragraph.lineSpacing = 2;
    if (marker.isEmpty()) {
        paragraph.paragraphSpacing = 6;
        return paragraph;
    }
    paragraph.paragraphSpacing = 4;
    paragraph.headIndent = std::max(double(graphemeCount(marker) + 1) * size * 0.65, 18.0);
    // The tab stop sits at the indent, so the tab after the marker lines the text up under the
    // hanging indent.
    paragraph.tabStop = paragraph.headIndent;
    return paragraph;
}

class Renderer
{
public:
    Renderer(double size, bool defaultBold, bool bullet)
        : m_size(size)
        , m_defaultBold(defaultBold)
        , m_bullet(bullet)
    { }

    void line(const QString &line)
    {
        const QString trimmed = trimSpacesAndTabs(line);
        // Inside a fence only a line equal to the opening run closes it; every other line, blank
        // or not, is kept untrimmed so code indentation survives.
        if (m_fence) {
            if (trimmed == *m_fence) {
                flush();
                m_fence.reset();
            } else {
                m_codeLines.append(line);
            }
            return;
        }
        if (trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~")) {
            qsizetype length = 0;
            // The fence is the whole run of the opening character, so a block opened with four
            // backticks is not closed by three.
            while (length < trimmed.size() && trimmed[length] == trimmed[0])
                ++length;
            m_fence = trimmed.first(length);
            // Whatever follows the fence on its line is taken as the language, lowercased.
            m_language = trimSpacesAndTabs(QStringView(trimmed).mid(length)).toLower();
            return;
        }
        // Blank lines outside code are dropped and do not count as the first line.
        if (trimmed.isEmpty())
            return;
        textLine(trimmed);
        m_firstLine = false;
    }

    StyledText finish()
    {
        flush();
        return std::move(m_result);
    }

private:
    void flush()
    {
        // A fence with no lines emits nothing. Because finish calls this, an unclosed fence still
        // shows its code.
        if (m_codeLines.isEmpty())
            return;
        // The joined lines get a trailing line feed so the block ends its own paragraph.
        m_result.append(CodePresentation::block(m_codeLines.join(u'\n') + u'\n', m_size, m_language));
        m_codeLines.clear();
    }

    void textLine(QString working)
    {
        static const QRegularExpression heading = unicodeRegex(QStringLiteral(R"(^#{1,6}\s+)"));
        static const QRegularExpression bulletMarker = unicodeRegex(QStringLiteral(R"(^[-+*•]\s+)"));
        static const QRegularExpression numbered = unicodeRegex(QStringLiteral(R"(^\d+[.)]\s+)"));

        QString marker;
        bool isHeading = false;
        // Only the first matching form applies: a heading loses its hashes and becomes bold with
        // no marker, bullets become "•", numbers keep their own text such as "3.", and "> "
        // becomes "›".
        if (const auto match = heading.match(working); match.hasMatch()) {
            working.remove(0, match.capturedLength());
            isHeading = true;
        } else if (const auto match = bulletMarker.match(working); match.hasMatch()) {
            working.remove(0, match.capturedLength());
            marker = QStringLiteral("•");
        } else if (const auto match = numbered.match(working); match.hasMatch()) {
            marker = match.captured().trimmed();
            working.remove(0, match.capturedLength());
        } else if (working.startsWith(u"> ")) {
            working.remove(0, 2);
            marker = QStringLiteral("›");
        }
        // With bullet set, the first text line gets a bullet even without a marker of its own;
        // later lines do not.
        if (m_bullet && m_firstLine && marker.isEmpty())
            marker = QStringLiteral("•");

        const ParagraphStyle paragraph = lineParagraph(marker, m_size);
        StyledText content = PromptFormatting::inlineText(working, m_size, m_defaultBold || isHeading);
        // The line ends in its own line feed, and the paragraph style is set over the whole
        // content so the inline spans share the indent.
        content.append(QStringLiteral("\n"), plainStyle(m_size), paragraph);
        content.setParagraphStyle(paragraph);
        // The marker and a tab go before the content, and the tab stop then places the content at
        // the indent.
        if (!marker.isEmpty())
            m_result.append(marker + u'\t', plainStyle(m_size), paragraph);
        m_result.append(content);
    }

    double m_size;
    bool m_defaultBold;
    bool m_bullet;
    std::optional<QString> m_fence;
    QStringList m_codeLines;
    QString m_language;
    bool m_firstLine = true;
    StyledText m_result;
};

} // namespace

StyledText PromptFormatting::render(const QString &text, double size, bool defaultBold, bool bullet)
{
    QString normalised = text;
    // Only CR LF pairs are normalised; splitting on line feeds then gives one call per line.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Renderer renderer(size, defaultBold, bullet);
    for (const QString &line : normalised.split(u'\n'))
        renderer.line(line);
    return renderer.finish();
}

bool PromptFormatting::containsFence(const QString &text)
{
    static const QRegularExpression fence = unicodeRegex(QStringLiteral("(?m)^\\s*(```|~~~)"));
    return fence.match(text).hasMatch();
}

StyledText PromptFormatting::section(const QString &content, const QString &kind, const QString &title, double size)
{
    // Code sections that already hold a fence go through render so the fence is honoured. Other
    // code sections become one block, marked as Python only when the title mentions python in any
    // case.
    if (kind == u"code" && !containsFence(content)) {
        const QString language = title.toLower().contains(u"python") ? QStringLiteral("python") : QString();
        return CodePresentation::block(content, size, language);
    }
    return render(content, size, false, false);
}

StyledText PromptFormatting::inlineText(const QString &text, double size, bool bold)
{
    StyledText result;
    const ParagraphStyle paragraph;
    for (const InlineMarkdown::Span &span : InlineMarkdown::parse(text)) {
        CharacterStyle style = plainStyle(size);
        if (span.code)
            style.family = CharacterStyle::Family::monospace;
        // Either bold from the caller or strong from the span gives semibold.
        style.weight = bold || span.strong ? CharacterStyle::semibold : CharacterStyle::regular;
        style.italic = span.emphasis;
        style.strikethrough = span.strikethrough;
        result.append(span.text, style, paragraph);
    }
    return result;
}

} // namespace brivane

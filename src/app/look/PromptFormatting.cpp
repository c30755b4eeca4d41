/*
 * Turns light Markdown into StyledText one line at a time. render makes line endings uniform and
 * feeds each line to a Renderer. The Renderer gathers fenced lines into one code block and sends
 * every other non-empty line through a per-thread cache to renderLine. renderLine removes a
 * heading, bullet, number or quote marker and styles the rest from InlineMarkdown spans. A marker
 * gets a hanging indent with a matching tab stop, so wrapped lines line up with the text after the
 * marker. section skips Markdown for code sections that have no fences.
 */
#include "app/look/PromptFormatting.h"

#include "app/look/CodePresentation.h"
#include "app/look/InterviewGlass.h"
#include "core/foundation/TextUnits.h"
#include "core/foundation/UnicodeRegex.h"
#include "core/panel/InlineMarkdown.h"

#include <QHash>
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

ParagraphStyle lineParagraph(const QString &marker, double size)
{
    ParagraphStyle paragraph;
    paragraph.lineSpacing = 2;
    if (marker.isEmpty()) {
        paragraph.paragraphSpacing = 6;
        return paragraph;
    }
    paragraph.paragraphSpacing = 4;
    // About 0.65 of the font size per marker grapheme plus one for the tab, and at least 18: "•"
    // at size 12 gives 2×12×0.65 = 15.6, raised to 18; "12." at size 14 gives 4×14×0.65 = 36.4.
    paragraph.headIndent = std::max(double(graphemeCount(marker) + 1) * size * 0.65, 18.0);
    // The tab after the marker jumps to the head indent, so the first line's text starts where the
    // wrapped lines start.
    paragraph.tabStop = paragraph.headIndent;
    return paragraph;
}

void appendInline(StyledText &out, const QString &text, double size, bool bold, const ParagraphStyle &paragraph)
{
    for (const InlineMarkdown::Span &span : InlineMarkdown::parse(text)) {
        CharacterStyle style = plainStyle(size);
        if (span.code)
            style.family = CharacterStyle::Family::monospace;
        // Headings and bold-by-default lines are semibold throughout; other text is semibold only
        // inside strong spans.
        style.weight = bold || span.strong ? CharacterStyle::semibold : CharacterStyle::regular;
        style.italic = span.emphasis;
        style.strikethrough = span.strikethrough;
        out.append(span.text, style, paragraph);
    }
}

// Expects a non-empty, trimmed line. The Renderer drops empty lines before it calls here, and the
// first character is then read without a check.
StyledText renderLine(QString working, double size, bool defaultBold, bool markFirst)
{
    static const QRegularExpression heading = unicodeRegex(QStringLiteral(R"(^#{1,6}\s+)"));
    static const QRegularExpression bulletMarker = unicodeRegex(QStringLiteral(R"(^[-+*•]\s+)"));
    static const QRegularExpression numbered = unicodeRegex(QStringLiteral(R"(^\d+[.)]\s+)"));

    // The first character tells which pattern can match at all; most lines need none.
    const QChar first = working.at(0);
    const bool maybeHeading = first == u'#';
    const bool maybeBullet = first == u'-' || first == u'+' || first == u'*' || first == u'•';
    const bool maybeNumbered = first.isDigit();
    QString marker;
    bool isHeading = false;
    // When the first character rules a pattern out, an empty QRegularExpressionMatch is tested
    // instead. It never matches, so the chain moves on without running that regex.
    if (const auto match = maybeHeading ? heading.match(working) : QRegularExpressionMatch(); match.hasMatch()) {
        working.remove(0, match.capturedLength());
        isHeading = true;
    } else if (const auto match = maybeBullet ? bulletMarker.match(working) : QRegularExpressionMatch();
               match.hasMatch()) {
        working.remove(0, match.capturedLength());
        marker = QStringLiteral("•");
    } else if (const auto match = maybeNumbered ? numbered.match(working) : QRegularExpressionMatch();
               match.hasMatch()) {
        // A numbered line keeps its own number and punctuation as the marker: "3) text" shows
        // "3)", with the trailing space trimmed off.
        marker = match.captured().trimmed();
        working.remove(0, match.capturedLength());
    } else if (working.startsWith(u"> ")) {
        working.remove(0, 2);
        marker = QStringLiteral("›");
    }
    // In a list item, the first text line gets a bullet when it has no marker of its own. A
    // heading there gets one too, because a heading sets no marker.
    if (markFirst && marker.isEmpty())
        marker = QStringLiteral("•");

    const ParagraphStyle paragraph = lineParagraph(marker, size);
    StyledText line;
    if (!marker.isEmpty())
        line.append(marker + u'\t', plainStyle(size), paragraph);
    appendInline(line, working, size, defaultBold || isHeading, paragraph);
    // Each line ends with a line feed in its own paragraph style; the feed is what closes the
    // paragraph for the renderer.
    line.append(QStringLiteral("\n"), plainStyle(size), paragraph);
    return line;
}

// Rendered text lines by their input. A streamed answer is rendered again for every chunk,
// and all its lines but the last are the same as before.
struct LineKey {
    QString text;
    double size;
    bool bold;
    bool markFirst;

    bool operator==(const LineKey &) const = default;
};

size_t qHash(const LineKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.size, key.bold, key.markFirst);
}

StyledText renderedLine(const QString &text, double size, bool defaultBold, bool markFirst)
{
    // When the cache reaches 4096 lines it is emptied whole rather than pruned. Each thread has
    // its own cache, so threads never share it.
    static constexpr qsizetype capacity = 4096;
    thread_local QHash<LineKey, StyledText> rendered;
    LineKey key {text, size, defaultBold, markFirst};
    if (const auto it = rendered.constFind(key); it != rendered.cend())
        return *it;
    StyledText line = renderLine(text, size, defaultBold, markFirst);
    if (rendered.size() >= capacity)
        rendered.clear();
    rendered.insert(std::move(key), line);
    return line;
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
        // Inside a fence, only a trimmed line equal to the opening fence closes it. Any other
        // line, even a fence of another length, is kept as code without trimming.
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
            // The fence is the whole run of its first character, so "````py" opens a four-backtick
            // fence with language "py".
            while (length < trimmed.size() && trimmed[length] == trimmed[0])
                ++length;
            m_fence = trimmed.first(length);
            m_language = trimSpacesAndTabs(QStringView(trimmed).mid(length)).toLower();
            return;
        }
        if (trimmed.isEmpty())
            return;
        // Only the first text line of a list item can be marked; fenced lines do not clear
        // m_firstLine.
        const bool markFirst = m_bullet && m_firstLine;
        m_result.append(renderedLine(trimmed, m_size, m_defaultBold, markFirst));
        m_firstLine = false;
    }

    StyledText finish()
    {
        // A fence still open at the end shows its lines as a code block all the same.
        flush();
        return std::move(m_result);
    }

private:
    void flush()
    {
        if (m_codeLines.isEmpty())
            return;
        // A fence with no lines adds nothing. Otherwise its lines are joined with a final line
        // feed, so the block ends like a text line.
        m_result.append(CodePresentation::block(m_codeLines.join(u'\n') + u'\n', m_size, m_language));
        m_codeLines.clear();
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
    // Only CRLF pairs are changed; a lone carriage return stays in the line.
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Renderer renderer(size, defaultBold, bullet);
    for (const QString &line : normalised.split(u'\n'))
        renderer.line(line);
    return renderer.finish();
}

bool PromptFormatting::containsFence(const QString &text)
{
    // (?m) lets ^ match at the start of every line, so a fence anywhere in the text counts.
    static const QRegularExpression fence = unicodeRegex(QStringLiteral("(?m)^\\s*(```|~~~)"));
    return fence.match(text).hasMatch();
}

StyledText PromptFormatting::section(const QString &content, const QString &kind, const QString &title, double size)
{
    if (kind == u"code" && !containsFence(content)) {
        // The title decides the language, ignoring case: "Python solution" gives "python"; any
        // other title gives no language.
        const QString language = title.toLower().contains(u"python") ? QStringLiteral("python") : QString();
        return CodePresentation::block(content, size, language);
    }
    return render(content, size, false, false);
}

StyledText PromptFormatting::inlineText(const QString &text, double size, bool bold)
{
    StyledText result;
    // The default paragraph style and no closing line feed, so the result can sit inside another
    // paragraph.
    appendInline(result, text, size, bold, ParagraphStyle());
    return result;
}

} // namespace brivane

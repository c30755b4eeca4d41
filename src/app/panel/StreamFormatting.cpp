/*
 * Builds the styled text of the conversation and prompt columns. piece makes one styled run,
 * conversationLine and promptCard build one segment or card, and conversation, prompts and
 * promptsWaiting assemble whole lists or stand in for empty ones. Each unit ends in a line feed
 * and passes through withTextBackground, which tints every non-blank line outside code blocks with
 * a light translucent background at the requested opacity. Card text is formatted by
 * PromptFormatting, and lines whose paragraph carries a code frame are left untinted.
 */
#include "app/panel/StreamFormatting.h"

#include "app/look/CodePresentation.h"
#include "app/look/InterviewGlass.h"
#include "app/look/PromptFormatting.h"
#include "app/panel/InterviewPanelPresentation.h"
#include "core/model/TimeLabel.h"

#include <algorithm>

namespace brivane {

namespace {

// Line feed, carriage return, the Unicode line and paragraph separators and next-line all end a
// tint band.
bool isLineTerminator(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x0085);
}

} // namespace

StyledText StreamFormatting::piece(const QString &text, double size, bool bold, bool secondary)
{
    CharacterStyle character;
    character.size = size;
    character.weight = bold ? CharacterStyle::medium : CharacterStyle::regular;
    character.color = secondary ? InterviewGlass::secondaryInk() : InterviewGlass::ink();
    ParagraphStyle paragraph;
    paragraph.lineSpacing = 4;
    paragraph.paragraphSpacing = 7;
    return StyledText(text, character, paragraph);
}

QColor StreamFormatting::textBackground(double opacity)
{
    // The opacity is clamped to 0..1 and used as the alpha; the colour itself is fixed.
    return QColor::fromRgbF(0.92f, 0.97f, 1.0f, float(std::clamp(opacity, 0.0, 1.0)));
}

StyledText &StreamFormatting::withTextBackground(StyledText &text, double opacity)
{
    // Zero, negative and NaN opacity all return the text untouched, since NaN also fails the
    // comparison.
    if (!(opacity > 0))
        return text;
    const QColor background = textBackground(opacity);
    const QString plain = text.plainText();

    // Lines of code blocks, by their first character's paragraph style.
    QList<std::pair<qsizetype, qsizetype>> ranges;
    const QList<StyledRun> &runs = text.runs();
    qsizetype runIndex = 0;
    qsizetype runStart = 0;
    // Positions are asked in increasing order, so the run cursor only moves forward and the scan
    // stays linear; a position past the last run counts as not code.
    auto inCodeBlock = [&](qsizetype position) {
        while (runIndex < runs.size() && runStart + runs[runIndex].text.size() <= position) {
            runStart += runs[runIndex].text.size();
            ++runIndex;
        }
        return runIndex < runs.size() && runs[runIndex].paragraph.codeFrame.has_value();
    };

    qsizetype lineStart = 0;
    // Using <= visits a final empty line after a trailing terminator; it is blank and adds no
    // range. An empty text gives one empty, blank line.
    while (lineStart <= plain.size()) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < plain.size() && !isLineTerminator(plain[lineEnd]))
            ++lineEnd;
        // Whitespace-only lines get no background, so the blank gaps between paragraphs stay
        // clear.
        bool blank = true;
        for (qsizetype i = lineStart; i < lineEnd && blank; ++i)
            blank = plain[i].isSpace();
        // A line counts as code by the paragraph style of its first character, whatever its later
        // characters carry.
        if (!blank && !inCodeBlock(lineStart))
            ranges.append({lineStart, lineEnd});
        if (lineEnd >= plain.size())
            break;
        // A carriage return and line feed end one line together.
        lineStart
            = lineEnd + (plain[lineEnd] == u'\r' && lineEnd + 1 < plain.size() && plain[lineEnd + 1] == u'\n' ? 2 : 1);
    }
    // All ranges are edited in one pass after the scan, so the runs stay unchanged while
    // inCodeBlock walks them.
    text.editCharacters(ranges, [&background](CharacterStyle &character) { character.background = background; });
    return text;
}

StyledText StreamFormatting::conversation(const QList<Transcript> &segments, double size, double textBackgroundOpacity)
{
    StyledText result;
    // An empty conversation shows a placeholder in secondary ink instead of segments.
    if (segments.isEmpty()) {
        result.append(piece(QStringLiteral("Listening for the conversation…"), size, false, true));
        return withTextBackground(result, textBackgroundOpacity);
    }
    for (const Transcript &segment : segments)
        result.append(conversationLine(segment, size, textBackgroundOpacity));
    // Each segment was already tinted, so the assembled result is not tinted again.
    return result;
}

StyledText StreamFormatting::conversationLine(const Transcript &segment, double size, double textBackgroundOpacity)
{
    // The segment ends in a line feed, so the text background, which goes line by line, gives
    // the same bands to the segment alone as inside the whole conversation.
    const QString speaker
        = segment.speaker == Speaker::interviewer ? QStringLiteral("Interviewer") : QStringLiteral("You");
    // The header line uses headerSize and medium weight whatever the body size, for example
    // "Interviewer" followed by three spaces and the time label.
    StyledText result
        = piece(speaker + QStringLiteral("   ") + timeLabel(segment.time) + u'\n', headerSize, true, false);
    QString body = segment.text;
    // A segment that is not final ends in " …".
    if (!segment.isFinal)
        body += QStringLiteral(" …");
    // The two line feeds end the body and leave a blank line before the next speaker.
    result.append(piece(body + QStringLiteral("\n\n"), size, false, false));
    return withTextBackground(result, textBackgroundOpacity);
}

StyledText StreamFormatting::prompts(const QList<PromptEntry> &cards, double size, double textBackgroundOpacity,
    const std::optional<QString> &emptyStatus, bool answerShortcutAvailable)
{
    // With no cards the column shows only the waiting text, which uses the given status or a
    // default one.
    if (cards.isEmpty())
        return promptsWaiting(size, textBackgroundOpacity, emptyStatus, answerShortcutAvailable);
    StyledText result;
    for (const PromptEntry &card : cards)
        result.append(promptCard(card, size, textBackgroundOpacity));
    return result;
}

StyledText StreamFormatting::promptsWaiting(
    double size, double textBackgroundOpacity, const std::optional<QString> &emptyStatus, bool answerShortcutAvailable)
{
    const QString status = emptyStatus.value_or(QStringLiteral("Listening for a complete question…"));
    // How the key is shown comes from shortcutKeys with the availability flag, so the hint changes
    // when the answer shortcut is unavailable.
    StyledText result = piece(status
            + QStringLiteral("\n\nNew guidance appears here when there is enough context. Use "
                             "Settings → Answer now (")
            + InterviewPanelPresentation::shortcutKeys(QStringLiteral("Alt+Space"), answerShortcutAvailable)
            + QStringLiteral(") to request help immediately."),
        size, false, true);
    return withTextBackground(result, textBackgroundOpacity);
}

StyledText StreamFormatting::promptCard(const PromptEntry &card, double size, double textBackgroundOpacity)
{
    // The card ends in a line feed, so the text background, which goes line by line, gives the
    // same bands to the card alone as among the others.
    StyledText result
        = piece(card.kind + QStringLiteral("   ") + timeLabel(card.time) + u'\n', headerSize, false, true);
    // The title is rendered bold, each bullet gets a bullet marker on its first line, and the body
    // is plain.
    result.append(PromptFormatting::render(card.title, size, true, false));
    for (const QString &bullet : card.bullets)
        result.append(PromptFormatting::render(bullet, size, false, true));
    if (!card.body.isEmpty())
        result.append(PromptFormatting::render(card.body, size, false, false));
    // Missing sections count as none. Sections holding only whitespace are skipped, and a titled
    // section gets a bold title line before its content.
    for (const AnswerSection &section : card.sections.value_or(QList<AnswerSection> {})) {
        if (section.content.trimmed().isEmpty())
            continue;
        if (!section.title.isEmpty())
            result.append(piece(section.title + u'\n', size, true, false));
        result.append(PromptFormatting::section(section.content, section.kind, section.title, size));
    }
    // A rule line at headerSize closes each card, with a blank line before the next card.
    result.append(piece(QStringLiteral("\n────────────\n\n"), headerSize, false, true));
    // The card is tinted as a whole after assembly; paragraphs carrying a code frame keep no tint.
    return withTextBackground(result, textBackgroundOpacity);
}

} // namespace brivane

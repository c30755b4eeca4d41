/*
 * Stores styled text as runs, each a string with one character style and one paragraph style, plus
 * a cached total length and a code-frame count. Every path that adds text drops empty strings and
 * merges into the last run when both styles match, so texts that look the same have equal runs and
 * compare equal. Code-frame indices stay distinct across appended texts by offsetting them, and
 * the count is one past the highest index seen.
 */
#include "app/look/StyledText.h"

#include <algorithm>

namespace brivane {

StyledText::StyledText(const QString &text, const CharacterStyle &character, const ParagraphStyle &paragraph)
{
    append(text, character, paragraph);
}

void StyledText::append(const QString &text, const CharacterStyle &character, const ParagraphStyle &paragraph)
{
    if (text.isEmpty())
        return;
    // Counted before any merge, so length() is always the sum of the run lengths.
    m_length += text.size();
    if (paragraph.codeFrame)
        m_codeFrames = std::max(m_codeFrames, paragraph.codeFrame->index + 1);
    if (!m_runs.isEmpty() && m_runs.last().character == character && m_runs.last().paragraph == paragraph) {
        m_runs.last().text += text;
        return;
    }
    m_runs.append(StyledRun {text, character, paragraph});
}

void StyledText::append(const StyledText &other)
{
    // The other text's frames are numbered after this one's. With 2 frames here, its frame 0
    // becomes 2 and its frame 1 becomes 3, so back-to-back code blocks stay separate frames.
    const int offset = m_codeFrames;
    for (const StyledRun &run : other.m_runs) {
        if (!run.paragraph.codeFrame) {
            append(run.text, run.character, run.paragraph);
            continue;
        }
        ParagraphStyle paragraph = run.paragraph;
        paragraph.codeFrame->index += offset;
        append(run.text, run.character, paragraph);
    }
    // Adds the other text's full count, even where its highest frames are not reached by any run
    // copied here.
    m_codeFrames = std::max(m_codeFrames, offset + other.m_codeFrames);
}

QString StyledText::plainText() const
{
    QString text;
    text.reserve(m_length);
    for (const StyledRun &run : m_runs)
        text += run.text;
    return text;
}

const StyledRun *StyledText::runAt(qsizetype position) const
{
    if (position < 0)
        return nullptr;
    qsizetype start = 0;
    for (const StyledRun &run : m_runs) {
        // A linear scan from the start, so the cost grows with the number of runs before
        // `position`.
        if (position < start + run.text.size())
            return &run;
        start += run.text.size();
    }
    return nullptr;
}

void StyledText::editCharacters(qsizetype from, qsizetype length, const std::function<void(CharacterStyle &)> &edit)
{
    // A negative length becomes an empty range, and the style is left unchanged.
    editCharacters({{from, from + std::max<qsizetype>(length, 0)}}, edit);
}

void StyledText::editCharacters(
    const QList<std::pair<qsizetype, qsizetype>> &ranges, const std::function<void(CharacterStyle &)> &edit)
{
    if (ranges.isEmpty())
        return;
    QList<StyledRun> edited;
    edited.reserve(m_runs.size() + 2 * ranges.size());
    auto add = [&edited](QString text, const CharacterStyle &character, const ParagraphStyle &paragraph) {
        if (text.isEmpty())
            return;
        if (!edited.isEmpty() && edited.last().character == character && edited.last().paragraph == paragraph)
            edited.last().text += text;
        else
            edited.append(StyledRun {std::move(text), character, paragraph});
    };
    // Each run is cut into pieces at range edges. Pieces inside a range are edited and the others
    // copied; `add` merges neighbours again. Example: run "abcdef" with range [2,4) gives "ab", an
    // edited "cd", then "ef".
    qsizetype next = 0; // the first range that may still touch the current position
    qsizetype runStart = 0;
    for (const StyledRun &run : m_runs) {
        const qsizetype runEnd = runStart + run.text.size();
        qsizetype position = runStart;
        while (position < runEnd) {
            // Ranges are sorted, so one that ends at or before `position` can never apply again.
            while (next < ranges.size() && ranges[next].second <= position)
                ++next;
            const bool inside = next < ranges.size() && ranges[next].first <= position;
            qsizetype pieceEnd = runEnd;
            if (inside)
                pieceEnd = std::min(runEnd, ranges[next].second);
            else if (next < ranges.size())
                pieceEnd = std::min(runEnd, std::max(ranges[next].first, position + 1));
            // A piece that covers the whole run reuses its string instead of copying a slice.
            QString piece = position == runStart && pieceEnd == runEnd
                ? run.text
                : run.text.mid(position - runStart, pieceEnd - position);
            if (inside) {
                CharacterStyle character = run.character;
                edit(character);
                add(std::move(piece), character, run.paragraph);
            } else {
                add(std::move(piece), run.character, run.paragraph);
            }
            position = pieceEnd;
        }
        runStart = runEnd;
    }
    m_runs = std::move(edited);
}

void StyledText::setParagraphStyle(const ParagraphStyle &paragraph)
{
    for (StyledRun &run : m_runs)
        run.paragraph = paragraph;
    // After the change every run holds this paragraph style, so the count comes only from its
    // frame, and it is zero for an empty text.
    m_codeFrames = paragraph.codeFrame && !m_runs.isEmpty() ? paragraph.codeFrame->index + 1 : 0;
    QList<StyledRun> merged;
    merged.reserve(m_runs.size());
    for (StyledRun &run : m_runs) {
        // Paragraph styles are now all equal, so runs that differed only in paragraph style merge
        // here.
        if (!merged.isEmpty() && merged.last().character == run.character)
            merged.last().text += run.text;
        else
            merged.append(std::move(run));
    }
    m_runs = std::move(merged);
}

} // namespace brivane

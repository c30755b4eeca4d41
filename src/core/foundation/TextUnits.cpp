/*
 * Counts and cuts text by grapheme clusters using a per-thread ICU character break iterator, and
 * falls back to code point counting when ICU gives no iterator. Also counts UTF-8 length without
 * converting, and trims either end by character class. Both grapheme functions share the one
 * thread_local iterator and rebind it to their own text, so a returned iterator pointer is only
 * valid until the next grapheme call on that thread.
 */
#include "core/foundation/TextUnits.h"

#include <QChar>

#include <unicode/ubrk.h>

#include <limits>
#include <memory>

namespace brivane {

namespace {

using BreakIterator = std::unique_ptr<UBreakIterator, decltype(&ubrk_close)>;

// ICU's character break iterator over `text`, one per thread and reused; null when ICU
// cannot give one or the text is too long for it.
UBreakIterator *graphemeBreaks(QStringView text)
{
    // Opened once per thread and closed by ubrk_close when the thread ends; ubrk_setText below
    // rebinds it to each new text.
    thread_local BreakIterator iterator(nullptr, &ubrk_close);
    // ICU takes lengths as int32_t, so a longer view gets no iterator and the caller falls back to
    // scalars.
    if (text.size() > std::numeric_limits<int32_t>::max())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    if (!iterator) {
        iterator.reset(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        if (U_FAILURE(status)) {
            iterator.reset();
            return nullptr;
        }
    }
    ubrk_setText(
        iterator.get(), reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size()), &status);
    return U_SUCCESS(status) ? iterator.get() : nullptr;
}

} // namespace

qsizetype graphemeCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    UBreakIterator *breaks = graphemeBreaks(text);
    if (!breaks)
        return scalarCount(text);
    qsizetype count = 0;
    ubrk_first(breaks);
    // Each boundary after the first ends one cluster. For "e" + U+0301 + "x" the boundaries are 0,
    // 2 and 3, which gives two clusters.
    while (ubrk_next(breaks) != UBRK_DONE)
        ++count;
    return count;
}

QString graphemePrefix(QStringView text, qsizetype count)
{
    if (count <= 0 || text.isEmpty())
        return {};
    UBreakIterator *breaks = graphemeBreaks(text);
    if (!breaks)
        return scalarPrefix(text, count);
    qsizetype position = ubrk_first(breaks);
    // Stops early at UBRK_DONE when the text has fewer than count clusters, leaving position at
    // the text's length.
    for (qsizetype seen = 0; seen < count; ++seen) {
        const int32_t next = ubrk_next(breaks);
        if (next == UBRK_DONE)
            break;
        position = next;
    }
    return text.left(position).toString();
}

qsizetype scalarCount(QStringView text)
{
    qsizetype count = 0;
    // A surrogate pair advances two units and counts once; a lone surrogate advances one unit and
    // counts once.
    for (qsizetype i = 0; i < text.size(); i += scalarAt(text, i).width)
        ++count;
    return count;
}

QString scalarPrefix(QStringView text, qsizetype count)
{
    qsizetype seen = 0;
    qsizetype i = 0;
    while (i < text.size() && seen < count) {
        i += scalarAt(text, i).width;
        ++seen;
    }
    return text.left(i).toString();
}

Utf8Size utf8Size(QStringView text)
{
    Utf8Size size;
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < text.size();) {
        // Mostly ASCII: four units at a time while none of them is beyond it.
        if (i + 4 <= text.size() && fourAscii(units + i)) {
            size.singleBytes += 4;
            i += 4;
            continue;
        }
        const auto [scalar, width] = scalarAt(text, i);
        i += width;
        // A lone surrogate counts as one single byte, to match the "?" that toUtf8 writes for it.
        // For example, U+00E9 adds 2 multi-byte bytes, and U+1F600, read as one pair, adds 4.
        if (scalar < 0x80 || QChar::isSurrogate(scalar))
            size.singleBytes += 1;
        else if (scalar < 0x800)
            size.multiBytes += 2;
        else if (scalar < 0x10000)
            size.multiBytes += 3;
        else
            size.multiBytes += 4;
    }
    return size;
}

namespace {

template <class Predicate> QString trimWith(QStringView text, Predicate trims)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The front loop stops at end, so a text made only of trimmed characters gives an empty result
    // and the back loop never runs.
    while (begin < end && trims(text[begin]))
        ++begin;
    while (end > begin && trims(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

} // namespace

QString trimSpacesAndTabs(QStringView text)
{
    return trimWith(text, [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; });
}

QString trimSeparatorsAndControls(QStringView text)
{
    return trimWith(text, [](QChar c) {
        const char16_t u = c.unicode();
        // Tab, line feed, vertical tab, form feed, carriage return and NEL are trimmed as well as
        // the space, line and paragraph separators.
        if ((u >= 0x09 && u <= 0x0D) || u == 0x85)
            return true;
        const auto category = c.category();
        return category == QChar::Separator_Space || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph;
    });
}

bool isAlphanumericScalar(char32_t scalar)
{
    return QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar);
}

} // namespace brivane

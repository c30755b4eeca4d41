#include "core/foundation/WordTokens.h"

#include <unicode/ubrk.h>

#include <memory>

namespace brivane {

QStringList wordTokens(QStringView text)
{
    QStringList words;
    if (text.isEmpty())
        return words;
    UErrorCode status = U_ZERO_ERROR;
    // The root locale: dictionary segmentation of CJK does not depend on it.
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> iterator(
        ubrk_open(
            UBRK_WORD, "", reinterpret_cast<const UChar *>(text.utf16()), static_cast<int32_t>(text.size()), &status),
        &ubrk_close);
    if (U_FAILURE(status) || !iterator)
        return words;
    int32_t start = ubrk_first(iterator.get());
    for (int32_t end = ubrk_next(iterator.get()); end != UBRK_DONE; start = end, end = ubrk_next(iterator.get())) {
        // Segments of spaces, punctuation and symbols carry the "none" status.
        if (ubrk_getRuleStatus(iterator.get()) >= UBRK_WORD_NONE_LIMIT)
            words.append(text.mid(start, end - start).toString());
    }
    return words;
}

} // namespace brivane

#pragma once

#include "core/foundation/TextUnits.h"

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace brivane::ContextWords {

// A word this short (characters) never counts.
inline constexpr qsizetype minimumCharacters = 3;

inline constexpr std::array<QStringView, 13> stopWords {
    u"the",
    u"and",
    u"that",
    u"this",
    u"with",
    u"you",
    u"your",
    u"can",
    u"for",
    u"was",
    u"have",
    u"would",
    u"about",
};

// The text in lower case; most context is ASCII, so full case mapping runs only beyond it.
[[nodiscard]] QString lowered(QStringView text);

// Characters of a piece made of letters, marks and numbers.
[[nodiscard]] qsizetype pieceCharacters(QStringView piece);

[[nodiscard]] bool isWordScalar(char32_t scalar);

// A fixed 64-bit fingerprint of a word: equal words have equal keys, so a lookup compares
// texts only where the keys agree.
[[nodiscard]] inline quint64 key(QStringView word)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    const char16_t *units = word.utf16();
    for (qsizetype i = 0; i < word.size(); ++i) {
        hash ^= units[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Calls `visit(QStringView)` for every word of an already lower-cased text, repeats
// included: the pieces between non-alphanumerics, then the pairs of the CJK run.
template <class Visit> void forEachWord(QStringView lower, Visit &&visit)
{
    QVarLengthArray<char16_t, 64> ideographs;
    auto piece = [&](qsizetype begin, qsizetype end) {
        const QStringView word = lower.mid(begin, end - begin);
        // Fewer UTF-16 units than the minimum means fewer characters too.
        if (word.size() < minimumCharacters || pieceCharacters(word) < minimumCharacters)
            return;
        if (std::find(stopWords.begin(), stopWords.end(), word) != stopWords.end())
            return;
        visit(word);
    };

    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype size = lower.size();
    while (i < size) {
        const auto [scalar, width] = scalarAt(lower, i);
        if (!isWordScalar(scalar)) {
            if (i > start)
                piece(start, i);
            start = i + width;
        }
        // The CJK block lies in the basic plane: one UTF-16 unit per ideograph.
        if (isCjkScalar(scalar))
            ideographs.append(static_cast<char16_t>(scalar));
        i += width;
    }
    if (size > start)
        piece(start, size);

    if (ideographs.size() == 1) {
        visit(QStringView(ideographs.constData(), 1));
    } else {
        for (qsizetype k = 0; k + 1 < ideographs.size(); ++k)
            visit(QStringView(ideographs.constData() + k, 2));
    }
}

} // namespace brivane::ContextWords

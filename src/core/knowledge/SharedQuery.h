#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

namespace brivane {

// Reduces free text (a transcribed question, a role and job description) to the short line
// of content words that the shared-knowledge search receives. Filler words, repetitions and
// letter case do not change the line, and it is bounded whatever the input holds: only
// these words leave the machine, never the text they came from.
class SharedQuery
{
public:
    SharedQuery() = delete;

    static constexpr qsizetype maxInputCharacters = 4000;
    static constexpr qsizetype minWordCharacters = 2;
    static constexpr qsizetype maxWordCharacters = 80;
    static constexpr qsizetype maxWords = 32;
    static constexpr qsizetype maxLineCharacters = 1900;

    // The fixed stop-word text, words separated by single spaces.
    [[nodiscard]] static const QString &stopWordText();
    [[nodiscard]] static const QSet<QString> &stopWords();

    // The distinct lower-cased content words of the first 4,000 characters, in order of
    // first appearance: at most 32, joined by single spaces, cut to 1,900 characters.
    [[nodiscard]] static QString keywords(QStringView text);
};

} // namespace brivane

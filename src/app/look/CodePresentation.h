#pragma once

#include "app/look/StyledText.h"

#include <QColor>
#include <QString>

namespace brivane {

// Code in the panels: the monospaced font with strings, comments and keywords coloured by
// one combined expression, and the framed block the answers show it in.
class CodePresentation
{
public:
    [[nodiscard]] static QColor background(); // #F2F7FA
    [[nodiscard]] static QColor comment(); // #386E52
    [[nodiscard]] static QColor keyword(); // #753B9C
    [[nodiscard]] static QColor string(); // #914F26
    [[nodiscard]] static QColor borderColor(); // #C7D6DE

    // `language` is a fence language such as "python", or empty (then guessed from the code).
    [[nodiscard]] static StyledText highlighted(const QString &code, double size, const QString &language);
    // The highlighted code, ending in a line feed, as a framed block.
    [[nodiscard]] static StyledText block(const QString &code, double size, const QString &language);

    // Whether hash comments apply rather than C-style ones.
    [[nodiscard]] static bool usesHashComments(const QString &code, const QString &language);
};

} // namespace brivane

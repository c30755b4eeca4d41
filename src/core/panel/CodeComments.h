#pragma once

#include <QList>
#include <QString>

namespace brivane {

// Cuts code into comment and non-comment pieces, so an article view can style comments its
// own way. Strings and, for C-like languages, regular-expression literals are recognised
// only so that a comment marker inside them is not taken for a comment.
class CodeComments
{
public:
    struct Token {
        QString text;
        bool comment = false;

        bool operator==(const Token &) const = default;
    };

    // Codes longer than this many UTF-16 units are returned whole, which bounds the cost of
    // the lazy string and block-comment alternatives.
    static constexpr qsizetype maximumLength = 150'000;

    // The tokens joined in order give back `code`. `language` is matched case-insensitively;
    // a language of no known family gives one non-comment token.
    [[nodiscard]] static QList<Token> tokens(const QString &code, const QString &language);
};

} // namespace brivane

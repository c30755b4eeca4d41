#pragma once

#include <QList>
#include <QString>

namespace brivane {

// A small parser of inline Markdown for answer texts: emphasis, strong emphasis, inline
// code, strikethrough, links and images. It yields plain text pieces with their
// presentation; nothing is ever interpreted as markup beyond that, and link targets and
// image sources are dropped (a link shows its visible text). Unmatched markers stay text.
class InlineMarkdown
{
public:
    struct Span {
        QString text;
        bool strong = false;
        bool emphasis = false;
        bool code = false;
        bool strikethrough = false;

        bool operator==(const Span &) const = default;
    };

    // Neighbouring pieces of the same presentation are merged.
    [[nodiscard]] static QList<Span> parse(const QString &text);
};

} // namespace brivane

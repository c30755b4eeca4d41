#pragma once

#include <QList>
#include <QString>

namespace brivane {

// A small parser of inline Markdown for answer texts: emphasis, strong emphasis, inline
// code, strikethrough, links and images. It yields plain text pieces with their
// presentation; nothing is ever interpreted as markup beyond that. Image sources are
// dropped; a link shows its visible text, and its target is kept only when asked for (the
// caller must still check it before opening it). Unmatched markers stay text.
class InlineMarkdown
{
public:
    struct Span {
        // Spelled out so that callers may leave out the trailing fields.
        Span(QString text = {}, bool strong = false, bool emphasis = false, bool code = false,
            bool strikethrough = false, QString link = {})
            : text(std::move(text))
            , strong(strong)
            , emphasis(emphasis)
            , code(code)
            , strikethrough(strikethrough)
            , link(std::move(link))
        { }

        QString text;
        bool strong = false;
        bool emphasis = false;
        bool code = false;
        bool strikethrough = false;
        // The written target of a "[text](target)" link, when targets are kept.
        QString link;

        bool operator==(const Span &) const = default;
    };

    enum class Links { drop, keep };

    // Neighbouring pieces of the same presentation are merged.
    [[nodiscard]] static QList<Span> parse(const QString &text, Links links = Links::drop);
};

} // namespace brivane

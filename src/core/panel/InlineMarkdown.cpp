#include "core/panel/InlineMarkdown.h"

#include <QHash>
#include <QSet>

#include <limits>
#include <utility>

namespace brivane {

namespace {

bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// "scheme:rest" with a scheme of 2 to 32 letters, digits, "+", "." or "-" and no space or angle bracket.
bool isAutolink(QStringView inside)
{
    // The scheme is short, so the colon is looked for only where it may stand.
    constexpr qsizetype longestScheme = 32;
    const qsizetype colon = inside.first(std::min(inside.size(), longestScheme + 1)).indexOf(u':');
    if (colon < 2 || colon > 32 || !inside[0].isLetter() || inside[0].unicode() > 0x7F)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const char16_t u = inside[i].unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'+' || u == u'.'
                || u == u'-'))
            return false;
    }
    for (QChar c : inside)
        if (c.isSpace() || c == u'<')
            return false;
    return true;
}

bool mayStartSyntax(QChar c)
{
    switch (c.unicode()) {
    case u'\\':
    case u'`':
    case u'*':
    case u'_':
    case u'~':
    case u'<':
    case u'!':
    case u'[':
        return true;
    default:
        return false;
    }
}

struct Flags {
    bool strong = false;
    bool emphasis = false;
    bool strikethrough = false;
    QString link;
};

// The target of "(target "title")": the first word, without angle brackets.
QString linkTarget(QStringView destination)
{
    QStringView inner = destination.trimmed();
    if (inner.startsWith(u'<')) {
        const qsizetype close = inner.indexOf(u'>');
        return close < 0 ? QString() : inner.mid(1, close - 1).toString();
    }
    qsizetype end = 0;
    while (end < inner.size() && !inner[end].isSpace())
        ++end;
    return inner.first(end).toString();
}

class Parser
{
public:
    static constexpr int maximumDepth = 32;

    Parser(const QString &text, InlineMarkdown::Links links)
        : m_text(text)
        , m_links(links)
    { }

    QList<InlineMarkdown::Span> run()
    {
        parse(0, m_text.size(), {});
        return std::move(m_spans);
    }

private:
    void emit(const QString &text, Flags flags, bool code = false)
    {
        if (text.isEmpty())
            return;
        InlineMarkdown::Span span {text, flags.strong, flags.emphasis, code, flags.strikethrough, flags.link};
        if (!m_spans.isEmpty()) {
            InlineMarkdown::Span &last = m_spans.last();
            if (last.strong == span.strong && last.emphasis == span.emphasis && last.code == span.code
                && last.strikethrough == span.strikethrough && last.link == span.link) {
                last.text += text;
                return;
            }
        }
        m_spans.append(std::move(span));
    }

    qsizetype runLength(qsizetype at, qsizetype end) const
    {
        qsizetype length = 0;
        while (at + length < end && m_text[at + length] == m_text[at])
            ++length;
        return length;
    }

    // Each search below may be asked again from many later openers (a text of a thousand
    // "[" or "*a "), so what one search learnt is kept: scanning from a given position to a
    // given end always takes the same steps, so its answer holds for every later search that
    // reaches a position it passed. That keeps every search linear in the text overall.

    // The end of the code span opened by `ticks` backticks at `at`, or -1.
    qsizetype codeSpanClose(qsizetype at, qsizetype ticks, qsizetype end) const
    {
        // The search passes every position that is no backtick, so once no closing run
        // follows one position, none follows any later one.
        const qsizetype from = at + ticks;
        const std::pair<qsizetype, qsizetype> key {end, ticks};
        if (const auto known = m_noCodeClose.constFind(key); known != m_noCodeClose.cend() && from >= *known)
            return -1;
        qsizetype i = from;
        while (i < end) {
            if (m_text[i] != u'`') {
                ++i;
                continue;
            }
            const qsizetype length = runLength(i, end);
            if (length == ticks)
                return i;
            i += length;
        }
        const auto known = m_noCodeClose.constFind(key);
        m_noCodeClose.insert(key, known == m_noCodeClose.cend() ? from : std::min(*known, from));
        return -1;
    }

    // The matching "]" of a "[" at `at`, skipping code spans and escapes; -1 when none. One
    // pass matches every "[" it meets.
    qsizetype bracketClose(qsizetype at, qsizetype end) const
    {
        if (const auto known = m_bracketClose.constFind({end, at}); known != m_bracketClose.cend())
            return *known;
        QList<qsizetype> open;
        for (qsizetype i = at; i < end; ++i) {
            const QChar c = m_text[i];
            if (c == u'\\') {
                ++i;
            } else if (c == u'`') {
                const qsizetype ticks = runLength(i, end);
                const qsizetype close = codeSpanClose(i, ticks, end);
                i = close < 0 ? i + ticks - 1 : close + ticks - 1;
            } else if (c == u'[') {
                open.append(i);
            } else if (c == u']') {
                const qsizetype opener = open.takeLast();
                m_bracketClose.insert({end, opener}, i);
                if (opener == at)
                    return i;
            }
        }
        for (qsizetype opener : std::as_const(open))
            m_bracketClose.insert({end, opener}, -1);
        return -1;
    }

    // The end (exclusive) of "(destination)" starting at `at`, or -1. One pass matches
    // every "(" it meets.
    qsizetype destinationEnd(qsizetype at, qsizetype end) const
    {
        if (at >= end || m_text[at] != u'(')
            return -1;
        if (const auto known = m_destinationEnd.constFind({end, at}); known != m_destinationEnd.cend())
            return *known;
        QList<qsizetype> open;
        for (qsizetype i = at; i < end; ++i) {
            const QChar c = m_text[i];
            if (c == u'\\') {
                ++i;
            } else if (c == u'(') {
                open.append(i);
            } else if (c == u')') {
                const qsizetype opener = open.takeLast();
                m_destinationEnd.insert({end, opener}, i + 1);
                if (opener == at)
                    return i + 1;
            } else if (c == u'\n') {
                break;
            }
        }
        for (qsizetype opener : std::as_const(open))
            m_destinationEnd.insert({end, opener}, -1);
        return -1;
    }

    bool canOpen(qsizetype at, qsizetype length, qsizetype end) const
    {
        const qsizetype after = at + length;
        if (after >= end || m_text[after].isSpace())
            return false;
        if (m_text[at] == u'_' && at > 0 && m_text[at - 1].isLetterOrNumber())
            return false;
        return true;
    }

    bool canClose(qsizetype at, qsizetype length, qsizetype start, qsizetype end) const
    {
        if (at <= start || m_text[at - 1].isSpace())
            return false;
        if (m_text[at] == u'_' && at + length < end && m_text[at + length].isLetterOrNumber())
            return false;
        return true;
    }

    // The start of a closing run of exactly `length` markers for an opener at `at`, or -1.
    qsizetype delimiterClose(qsizetype at, qsizetype length, qsizetype end) const
    {
        const QChar marker = m_text[at];
        const qsizetype contentStart = at + length;
        // Positions from which a search of this kind already found no closer.
        QSet<qsizetype> &noClose = m_noDelimiterClose[DelimiterKey {end, marker.unicode(), length}];
        QList<qsizetype> passed;
        const auto fail = [&] {
            for (qsizetype position : std::as_const(passed))
                noClose.insert(position);
            return qsizetype(-1);
        };
        for (qsizetype i = contentStart; i < end; ++i) {
            if (noClose.contains(i))
                return fail();
            passed.append(i);
            const QChar c = m_text[i];
            if (c == u'\\') {
                ++i;
                continue;
            }
            if (c == u'`') {
                const qsizetype ticks = runLength(i, end);
                const qsizetype close = codeSpanClose(i, ticks, end);
                i = close < 0 ? i + ticks - 1 : close + ticks - 1;
                continue;
            }
            if (c != marker)
                continue;
            const qsizetype run = runLength(i, end);
            if (run == length && canClose(i, length, contentStart, end))
                return i;
            i += run - 1;
        }
        return fail();
    }

    // The next ">" at or after `from`, or -1.
    qsizetype nextAngleClose(qsizetype from) const
    {
        // Searches only move forward, so one found ">" answers every search up to it.
        if (from < m_angleSearchedFrom || (m_angleClose >= 0 && m_angleClose < from)) {
            m_angleSearchedFrom = from;
            m_angleClose = m_text.indexOf(u'>', from);
        }
        return m_angleClose;
    }

    void parse(qsizetype start, qsizetype end, Flags flags, int depth = 0)
    {
        QString pending;
        qsizetype i = start;
        while (i < end) {
            const qsizetype next = syntax(i, end, flags, depth, pending);
            i = next >= 0 ? next : plainText(i, end, pending);
        }
        flush(pending, flags);
    }

    void flush(QString &pending, const Flags &flags)
    {
        emit(pending, flags);
        pending.clear();
    }

    // The steps below read the construct starting at `at` into `pending` or into spans and
    // give the position after it; -1 when there is none and the character is plain text.
    qsizetype syntax(qsizetype at, qsizetype end, const Flags &flags, int depth, QString &pending)
    {
        const QChar c = m_text[at];
        if (c == u'\\')
            return escape(at, end, pending);
        if (c == u'`')
            return codeSpan(at, end, flags, pending);
        if (c == u'*' || c == u'_' || c == u'~')
            return delimited(at, end, flags, depth, pending);
        if (c == u'<')
            return autolink(at, end, pending);
        if (c == u'[' || c == u'!')
            return bracketed(at, end, flags, depth, pending);
        return -1;
    }

    qsizetype escape(qsizetype at, qsizetype end, QString &pending) const
    {
        if (at + 1 >= end || !isAsciiPunctuation(m_text[at + 1]))
            return -1;
        pending += m_text[at + 1];
        return at + 2;
    }

    qsizetype codeSpan(qsizetype at, qsizetype end, const Flags &flags, QString &pending)
    {
        const qsizetype ticks = runLength(at, end);
        const qsizetype close = codeSpanClose(at, ticks, end);
        if (close < 0) {
            pending += m_text.mid(at, ticks);
            return at + ticks;
        }
        flush(pending, flags);
        QString code = m_text.mid(at + ticks, close - at - ticks);
        if (code.size() >= 2 && code.startsWith(u' ') && code.endsWith(u' ') && !code.trimmed().isEmpty())
            code = code.mid(1, code.size() - 2);
        emit(code, flags, true);
        return close + ticks;
    }

    // Emphasis, strong emphasis or strikethrough.
    qsizetype delimited(qsizetype at, qsizetype end, const Flags &flags, int depth, QString &pending)
    {
        const QChar c = m_text[at];
        const qsizetype run = runLength(at, end);
        // Nesting is bounded, so no text can exhaust the stack; deeper markers stay text.
        const bool usable = (c == u'~' ? run == 2 : run <= 3) && depth < maximumDepth;
        const qsizetype close = usable && canOpen(at, run, end) ? delimiterClose(at, run, end) : -1;
        if (close < 0) {
            pending += m_text.mid(at, run);
            return at + run;
        }
        flush(pending, flags);
        Flags inner = flags;
        if (c == u'~')
            inner.strikethrough = true;
        else if (run == 1)
            inner.emphasis = true;
        else if (run == 2)
            inner.strong = true;
        else
            inner.strong = inner.emphasis = true;
        parse(at + run, close, inner, depth + 1);
        return close + run;
    }

    // An automatic link shows its address as plain text.
    qsizetype autolink(qsizetype at, qsizetype end, QString &pending) const
    {
        const qsizetype close = nextAngleClose(at + 1);
        if (close > at && close < end && isAutolink(QStringView(m_text).mid(at + 1, close - at - 1))) {
            pending += m_text.mid(at + 1, close - at - 1);
            return close + 1;
        }
        return -1;
    }

    // A link or an image; an image shows its description.
    qsizetype bracketed(qsizetype at, qsizetype end, const Flags &flags, int depth, QString &pending)
    {
        const bool image = m_text[at] == u'!';
        if (image && !(at + 1 < end && m_text[at + 1] == u'['))
            return -1;
        const qsizetype open = image ? at + 1 : at;
        const qsizetype close = bracketClose(open, end);
        const qsizetype destination = close < 0 ? -1 : destinationEnd(close + 1, end);
        if (destination < 0 || depth >= maximumDepth)
            return -1;
        flush(pending, flags);
        Flags inner = flags;
        if (!image && m_links == InlineMarkdown::Links::keep)
            inner.link = linkTarget(QStringView(m_text).mid(close + 2, destination - close - 3));
        parse(open + 1, close, inner, depth + 1);
        return destination;
    }

    // Ordinary characters up to the next one that may start syntax.
    qsizetype plainText(qsizetype at, qsizetype end, QString &pending) const
    {
        qsizetype next = at + 1;
        while (next < end && !mayStartSyntax(m_text[next]))
            ++next;
        pending += QStringView(m_text).mid(at, next - at);
        return next;
    }

    struct DelimiterKey {
        qsizetype end;
        char16_t marker;
        qsizetype length;
        bool operator==(const DelimiterKey &) const = default;
        friend size_t qHash(const DelimiterKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.end, key.marker, key.length);
        }
    };

    const QString &m_text;
    const InlineMarkdown::Links m_links;
    QList<InlineMarkdown::Span> m_spans;
    // What earlier searches learnt, keyed by the end of the text they searched.
    mutable QHash<std::pair<qsizetype, qsizetype>, qsizetype> m_noCodeClose; // (end, ticks) → first position
    mutable QHash<std::pair<qsizetype, qsizetype>, qsizetype> m_bracketClose; // (end, "[") → "]" or -1
    mutable QHash<std::pair<qsizetype, qsizetype>, qsizetype> m_destinationEnd; // (end, "(") → end or -1
    mutable QHash<DelimiterKey, QSet<qsizetype>> m_noDelimiterClose;
    // Nothing searched yet.
    mutable qsizetype m_angleSearchedFrom = std::numeric_limits<qsizetype>::max();
    mutable qsizetype m_angleClose = -1;
};

} // namespace

QList<InlineMarkdown::Span> InlineMarkdown::parse(const QString &text, Links links)
{
    return Parser(text, links).run();
}

} // namespace brivane

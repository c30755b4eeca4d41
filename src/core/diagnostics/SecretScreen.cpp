#include "core/diagnostics/SecretScreen.h"

#include <QChar>

#include <optional>
#include <string_view>

namespace brivane {

namespace {

bool isKeyUnit(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9')
        || unit == u'_' || unit == u'-';
}

// Any white space the masking's \s or a JSON reader takes.
bool isSpaceUnit(char16_t unit)
{
    return QChar(unit).isSpace() || unit == 0x180E;
}

// Beyond ASCII, the units that match an ASCII letter when case is ignored: the dotless i,
// the long s and the Kelvin sign.
bool foldsToAscii(char16_t unit)
{
    return unit == 0x0131 || unit == 0x017F || unit == 0x212A;
}

// `word` (lower-case ASCII letters match either case, other units themselves) at `at`.
bool wordAt(QStringView text, qsizetype at, std::string_view word)
{
    if (at + static_cast<qsizetype>(word.size()) > text.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        const char16_t unit = text[at + static_cast<qsizetype>(k)].unicode();
        const char expected = word[k];
        if (expected >= 'a' && expected <= 'z' ? (unit | 0x20) != expected : unit != char16_t(expected))
            return false;
    }
    return true;
}

// What a \uXXXX escape at `at` (the backslash) decodes to; none when it is not one.
std::optional<char16_t> escapedUnit(QStringView text, qsizetype at)
{
    if (at + 6 > text.size() || text[at + 1] != u'u')
        return std::nullopt;
    bool ok = false;
    const ushort unit = text.mid(at + 2, 4).toUShort(&ok, 16);
    if (!ok)
        return std::nullopt;
    return char16_t(unit);
}

class Scan
{
public:
    explicit Scan(QStringView text)
        : m_text(text)
    { }

    bool run()
    {
        const qsizetype size = m_text.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t unit = m_text[i].unicode();
            if (unit >= 0x80) {
                if (foldsToAscii(unit))
                    return true;
                continue;
            }
            switch (unit) {
            case u'\\':
                if (const auto decoded = escapedUnit(m_text, i); decoded && mayBeMeaningful(*decoded))
                    return true;
                break;
            case u'b':
            case u'B':
                if (wordAt(m_text, i, "bearer"))
                    return true;
                break;
            case u'e':
                if (wordAt(m_text, i, "eyJ"))
                    return true;
                break;
            case u'd':
                if (wordAt(m_text, i, "data:image"))
                    return true;
                break;
            case u't':
            case u'T':
                if (wordAt(m_text, i, "token") && !wordAt(m_text, i + 5, "s") && inKey(i + 5))
                    return true;
                break;
            case u's':
            case u'S':
                if (unit == u's' && wordAt(m_text, i, "sk-") && keyRun(i + 3, 12) >= 12)
                    return true;
                if (wordAt(m_text, i, "secret") && inKey(i + 6))
                    return true;
                break;
            case u'p':
            case u'P':
                if (wordAt(m_text, i, "password") && inKey(i + 8))
                    return true;
                break;
            case u'a':
            case u'A':
                if ((wordAt(m_text, i, "api_key") || wordAt(m_text, i, "api-key")) && inKey(i + 7))
                    return true;
                if (wordAt(m_text, i, "authorization") && inKey(i + 13))
                    return true;
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    // An escaped unit that could be part of a rule's match: ASCII other than control
    // characters, white space, or a unit that folds to ASCII.
    static bool mayBeMeaningful(char16_t unit)
    {
        if (unit < 0x80)
            return unit >= 0x20 || isSpaceUnit(unit);
        return isSpaceUnit(unit) || foldsToAscii(unit);
    }

    // The length of the run of key characters from `at`, counted up to `enough`.
    [[nodiscard]] qsizetype keyRun(qsizetype at, qsizetype enough) const
    {
        qsizetype length = 0;
        while (length < enough && at + length < m_text.size() && isKeyUnit(m_text[at + length].unicode()))
            ++length;
        return length;
    }

    // Moves past white space and escape sequences of white space (at any depth), and past
    // quotes when `quotes`; returns where that stops.
    [[nodiscard]] qsizetype skipSeparators(qsizetype at, bool quotes) const
    {
        while (at < m_text.size()) {
            const char16_t unit = m_text[at].unicode();
            if (unit == u'\\') {
                ++at;
                if (at < m_text.size()
                    && std::u16string_view(u"nrtfb").find(m_text[at].unicode()) != std::u16string_view::npos)
                    ++at;
            } else if ((quotes && unit == u'"') || isSpaceUnit(unit)) {
                ++at;
            } else {
                break;
            }
        }
        return at;
    }

    [[nodiscard]] bool separatorAt(qsizetype at) const
    {
        return at < m_text.size() && (m_text[at] == u':' || m_text[at] == u'=');
    }

    // Whether a secret's name ending at `end` may belong to a key: a run of key characters
    // followed by a separator (text keys), or a JSON key, whose closing quote (escaped as
    // deep as it lies) is followed by a colon before the string holding it ends.
    bool inKey(qsizetype end)
    {
        if (end >= m_runEnd) {
            m_runEnd = end + keyRun(end, m_text.size());
            m_runFollowedBySeparator = separatorAt(skipSeparators(m_runEnd, true));
        }
        if (m_runFollowedBySeparator)
            return true;
        if (end < m_quotesScannedTo)
            return false; // an earlier name in the same string found no key there
        qsizetype backslashes = 0;
        for (qsizetype at = end; at < m_text.size(); ++at) {
            const char16_t unit = m_text[at].unicode();
            if (unit == u'\\') {
                ++backslashes;
                continue;
            }
            if (unit == u'"') {
                if (separatorAt(skipSeparators(at + 1, false)))
                    return true;
                if (backslashes % 2 == 0) {
                    m_quotesScannedTo = at + 1;
                    return false;
                }
            }
            backslashes = 0;
        }
        m_quotesScannedTo = m_text.size();
        return false;
    }

    QStringView m_text;
    qsizetype m_runEnd = 0;
    bool m_runFollowedBySeparator = false;
    qsizetype m_quotesScannedTo = 0;
};

} // namespace

bool SecretScreen::mayMatch(QStringView text)
{
    return Scan(text).run();
}

} // namespace brivane

#include "core/diagnostics/SecretScreen.h"

#include <QChar>
#include <QString> // defines QStringView::toUShort
#include <QStringView>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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
    if (at < 0 || at + static_cast<qsizetype>(word.size()) > text.size())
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

    // Every word is looked for at its rarest letter. Blocks of eight units without such a
    // letter (in either case), a colon, a backslash or a unit beyond ASCII are passed over
    // whole; the rest are looked at unit by unit.
    bool run()
    {
        using Block = std::uint16_t __attribute__((vector_size(16)));
        const qsizetype size = m_text.size();
        const char16_t *const units = m_text.utf16();
        qsizetype i = 0;
        for (; i + 8 <= size; i += 8) {
            Block block;
            std::memcpy(&block, units + i, sizeof block);
            // Lower case for ASCII letters; '\\' becomes '|'.
            const Block folded = block | 0x20;
            const auto hits = (block >= 0x80) | (block == 'J') | (folded == 'k') | (folded == 'c') | (folded == 'w')
                | (folded == 'z') | (folded == 'b') | (folded == ':') | (folded == '|');
            std::array<std::uint64_t, 2> halves {};
            std::memcpy(halves.data(), &hits, sizeof halves);
            // Only the units that hit: four 16-bit lanes to each half, the first lowest.
            static_assert(std::endian::native == std::endian::little);
            for (qsizetype half = 0; half < 2; ++half) {
                std::uint64_t lanes = halves[static_cast<std::size_t>(half)];
                while (lanes != 0) {
                    const int lane = std::countr_zero(lanes) / 16;
                    lanes &= ~(std::uint64_t {0xFFFF} << (lane * 16));
                    if (unitMayMatch(i + half * 4 + lane))
                        return true;
                }
            }
        }
        for (; i < size; ++i) {
            if (unitMayMatch(i))
                return true;
        }
        return false;
    }

private:
    bool unitMayMatch(qsizetype i)
    {
        static constexpr std::array<bool, 0x80> anchors = [] {
            std::array<bool, 0x80> table {};
            for (const char unit : std::string_view("kKcCwWzZbBJ:\\"))
                table[static_cast<unsigned char>(unit)] = true;
            return table;
        }();
        const char16_t unit = m_text[i].unicode();
        if (unit >= 0x80)
            return foldsToAscii(unit);
        return anchors[unit] && matchAround(i, unit);
    }

    // Whether the word anchored at `i` may make a rule match.
    bool matchAround(qsizetype i, char16_t unit)
    {
        switch (unit) {
        case u'\\':
            if (const auto decoded = escapedUnit(m_text, i); decoded && mayBeMeaningful(*decoded))
                return true;
            return false;
        case u'k':
        case u'K':
            if (unit == u'k' && wordAt(m_text, i - 1, "sk-") && m_text[i - 1] == u's' && keyRun(i + 2, 12) >= 12)
                return true;
            if (wordAt(m_text, i - 2, "token") && !wordAt(m_text, i + 3, "s") && inKey(i + 3))
                return true;
            return (wordAt(m_text, i - 4, "api_key") || wordAt(m_text, i - 4, "api-key")) && inKey(i + 3);
        case u'c':
        case u'C':
            return wordAt(m_text, i - 2, "secret") && inKey(i + 4);
        case u'w':
        case u'W':
            return wordAt(m_text, i - 4, "password") && inKey(i + 4);
        case u'z':
        case u'Z':
            return wordAt(m_text, i - 7, "authorization") && inKey(i + 6);
        case u'b':
        case u'B':
            return wordAt(m_text, i, "bearer");
        case u'J':
            return wordAt(m_text, i - 2, "eyJ");
        case u':':
            return wordAt(m_text, i - 4, "data:image");
        default:
            return false;
        }
    }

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
    // Both looks ahead are remembered: names in the same run, or in the same string, share
    // the answer, so a long text full of names is read a bounded number of times.
    bool inKey(qsizetype end)
    {
        if (end < m_runFrom || end >= m_runEnd) {
            m_runFrom = end;
            m_runEnd = end + keyRun(end, m_text.size());
            m_runFollowedBySeparator = separatorAt(skipSeparators(m_runEnd, true));
        }
        if (m_runFollowedBySeparator)
            return true;
        if (end >= m_quotesFrom && end < m_quotesTo)
            return false; // an earlier name in the same string found no key there
        m_quotesFrom = end;
        m_quotesTo = m_text.size();
        for (qsizetype at = m_text.indexOf(u'"', end); at >= 0; at = m_text.indexOf(u'"', at + 1)) {
            if (separatorAt(skipSeparators(at + 1, false)))
                return true;
            qsizetype backslashes = 0;
            while (at - backslashes > end && m_text[at - backslashes - 1] == u'\\')
                ++backslashes;
            if (backslashes % 2 == 0) {
                m_quotesTo = at + 1;
                return false;
            }
        }
        return false;
    }

    QStringView m_text;
    qsizetype m_runFrom = 0;
    qsizetype m_runEnd = 0;
    bool m_runFollowedBySeparator = false;
    qsizetype m_quotesFrom = 0;
    qsizetype m_quotesTo = 0;
};

} // namespace

bool SecretScreen::mayMatch(QStringView text)
{
    return Scan(text).run();
}

} // namespace brivane

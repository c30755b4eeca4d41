/*
 * Holds audio waiting for a decoder as pieces marked quiet or speech, with stream offsets and
 * running totals of all seconds and of speech seconds. A line is speech bounded by at least
 * lineEndSeconds of quiet. While a total passes its limit, append() drops whole lines. Long quiets
 * shrink to a kept beginning plus a lead-in. After a line is cut short, its later speech is
 * skipped until a line-ending quiet arrives.
 */
#include "platform/speech/SpeechBacklog.h"

#include <algorithm>
#include <iterator>

namespace brivane {

SpeechBacklog::SpeechBacklog(Limits limits)
    : m_limits(limits)
{ }

bool SpeechBacklog::append(const AudioBuffer &buffer, bool quiet, double offset)
{
    const double seconds = buffer.durationSeconds();
    // Offsets never run backwards: each piece starts no earlier than where the last one, stored or
    // dropped, ended.
    offset = std::max(offset, m_nextOffset);
    m_nextOffset = offset + seconds;
    if (!(seconds > 0))
        return false;
    if (quiet) {
        // While skipping, quiet counts toward lineEndSeconds; once that is reached, the cut line
        // is over and speech is kept again.
        if (m_skipping) {
            m_quietSinceSkipped += seconds;
            m_skipping = m_quietSinceSkipped < m_limits.lineEndSeconds;
        }
        if (quietAtTheBack() >= m_limits.lineEndSeconds) {
            // Nothing is said here and the quiet already ends the line: it keeps its
            // beginning, and this piece replaces the oldest of its end.
            auto first = m_pieces.end();
            while (first != m_pieces.begin() && std::prev(first)->quiet)
                --first;
            const auto oldestOfTheEnd = afterKeptBeginning(first);
            // Only when the whole run counts as kept beginning is there nothing to replace, and
            // the new piece is not stored.
            if (oldestOfTheEnd == m_pieces.end())
                return false;
            erase(oldestOfTheEnd, std::next(oldestOfTheEnd));
        }
    } else if (m_skipping) {
        // Speech of a cut line is dropped, and each word restarts the quiet needed to end it.
        m_quietSinceSkipped = 0;
        return false;
    }
    m_pieces.push_back({buffer, offset, seconds, quiet});
    m_seconds += seconds;
    if (!quiet)
        m_speechSeconds += seconds;

    bool dropped = false;
    // Dropping stops once the totals fit or no speech is left.
    while (overrun() && dropLine())
        dropped = true;
    return dropped;
}

std::optional<SpeechBacklog::Piece> SpeechBacklog::takeFront()
{
    if (m_pieces.empty())
        return std::nullopt;
    Piece piece = std::move(m_pieces.front());
    m_pieces.pop_front();
    m_seconds -= piece.seconds;
    if (piece.quiet) {
        // m_quietTaken is the quiet already passed on since the last speech taken, which
        // oldestWholeLine() counts before the first waiting speech.
        m_quietTaken += piece.seconds;
    } else {
        m_speechSeconds -= piece.seconds;
        m_quietTaken = 0;
    }
    // Totals return to exactly zero when empty, so rounding from repeated subtraction does not
    // build up.
    if (m_pieces.empty())
        m_seconds = m_speechSeconds = 0;
    return piece;
}

std::optional<double> SpeechBacklog::frontOffset() const
{
    if (m_pieces.empty())
        return std::nullopt;
    return m_pieces.front().offset;
}

QList<SpeechBacklog::Piece> SpeechBacklog::takeAll()
{
    QList<Piece> pieces;
    pieces.reserve(qsizetype(m_pieces.size()));
    for (Piece &piece : m_pieces)
        pieces.append(std::move(piece));
    m_pieces.clear();
    m_seconds = m_speechSeconds = 0;
    return pieces;
}

void SpeechBacklog::lineEndsHere()
{
    m_quietTaken = unlimited;
}

bool SpeechBacklog::overrun() const
{
    return m_speechSeconds > m_limits.speechSeconds || m_seconds > m_limits.audioSeconds;
}

double SpeechBacklog::quietAtTheBack() const
{
    double quiet = 0;
    for (auto it = m_pieces.rbegin(); it != m_pieces.rend() && it->quiet; ++it)
        quiet += it->seconds;
    return quiet;
}

bool SpeechBacklog::dropLine()
{
    const auto lastSpeech = std::find_if(m_pieces.rbegin(), m_pieces.rend(), [](const Piece &p) { return !p.quiet; });
    // With no speech there is no line to drop, which ends append()'s loop.
    if (lastSpeech == m_pieces.rend())
        return false;

    const auto start = oldestWholeLine();
    const auto end = start == m_pieces.end() ? start : lineEnd(start);
    // alone: the oldest whole line has no end yet and no speech waits before it.
    const bool alone = start != m_pieces.end() && end == m_pieces.end()
        && std::none_of(m_pieces.begin(), start, [](const Piece &p) { return !p.quiet; });
    if (start == m_pieces.end() || alone) {
        // Every waiting word belongs to one line, being heard or alone: it loses its newest
        // speech, and what it says until its quiet goes too, so nothing is joined across the
        // gap.
        const auto newest = std::prev(lastSpeech.base());
        double quietAfter = 0;
        for (auto it = std::next(newest); it != m_pieces.end(); ++it)
            quietAfter += it->seconds;
        shortenQuietAround(erase(newest, std::next(newest)));
        // If its quiet has not yet ended the line, the rest of the line is skipped as it arrives.
        if (quietAfter < m_limits.lineEndSeconds)
            startSkipping(quietAfter);
        return true;
    }
    if (end == m_pieces.end()) {
        // The line is still arriving: the rest of it goes as it comes.
        const double quietAfter = quietAtTheBack();
        erase(start, end);
        startSkipping(quietAfter);
        return true;
    }
    // The quiets before and after the line become one.
    shortenQuietAround(erase(start, end));
    return true;
}

SpeechBacklog::Pieces::iterator SpeechBacklog::oldestWholeLine()
{
    double quiet = m_quietTaken;
    for (auto it = m_pieces.begin(); it != m_pieces.end(); ++it) {
        if (it->quiet) {
            quiet += it->seconds;
        } else {
            if (quiet >= m_limits.lineEndSeconds)
                return it;
            quiet = 0;
        }
    }
    return m_pieces.end();
}

SpeechBacklog::Pieces::iterator SpeechBacklog::lineEnd(Pieces::iterator from)
{
    // Returns the first piece of the first quiet run from here reaching lineEndSeconds, so the
    // line's range leaves out its ending quiet.
    double quiet = 0;
    auto quietFrom = m_pieces.end();
    for (auto it = from; it != m_pieces.end(); ++it) {
        if (!it->quiet) {
            quiet = 0;
            quietFrom = m_pieces.end();
            continue;
        }
        if (quietFrom == m_pieces.end())
            quietFrom = it;
        quiet += it->seconds;
        if (quiet >= m_limits.lineEndSeconds)
            return quietFrom;
    }
    return m_pieces.end();
}

SpeechBacklog::Pieces::iterator SpeechBacklog::erase(Pieces::iterator first, Pieces::iterator last)
{
    for (auto it = first; it != last; ++it) {
        m_seconds -= it->seconds;
        if (!it->quiet)
            m_speechSeconds -= it->seconds;
    }
    const auto next = m_pieces.erase(first, last);
    if (m_pieces.empty())
        m_seconds = m_speechSeconds = 0;
    return next;
}

SpeechBacklog::Pieces::iterator SpeechBacklog::afterKeptBeginning(Pieces::iterator first)
{
    // Keeps quiet pieces until they hold at least lineEndSeconds minus leadInSeconds, stopping at
    // speech.
    double kept = 0;
    while (first != m_pieces.end() && first->quiet && kept < m_limits.lineEndSeconds - m_limits.leadInSeconds)
        kept += (first++)->seconds;
    return first;
}

void SpeechBacklog::shortenQuietAround(Pieces::iterator at)
{
    // With lineEnd 1 s, lead-in 0.3 s and a 2 s quiet run in 0.2 s pieces, the first 0.8 s and the
    // last 0.4 s stay and the 0.8 s between goes, so the joined quiet still ends a line.
    auto first = at;
    while (first != m_pieces.begin() && std::prev(first)->quiet)
        --first;
    const auto middle = afterKeptBeginning(first);
    auto last = middle;
    while (last != m_pieces.end() && last->quiet)
        ++last;
    // Of what follows the beginning, the last lead-in stays.
    auto end = last;
    for (double kept = 0; end != middle && kept < m_limits.leadInSeconds;)
        kept += (--end)->seconds;
    erase(middle, end);
}

void SpeechBacklog::startSkipping(double quietSeen)
{
    // quietSeen is quiet already past the cut, counted toward ending the skipped line.
    m_skipping = true;
    m_quietSinceSkipped = quietSeen;
}

} // namespace brivane

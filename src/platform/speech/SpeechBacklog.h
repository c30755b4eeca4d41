#pragma once

#include "platform/audio/AudioBuffer.h"

#include <QList>

#include <deque>
#include <limits>
#include <optional>

namespace brivane {

// The audio of one recognition request waiting for a recogniser that runs behind it. Where
// nothing is said it is shortened: a quiet longer than the span that ends a line keeps just
// that span (its beginning and its end), so every quiet still ends its line, the next line
// starts as it did, and the recogniser has less to do. Only when the waiting speech overruns
// its limit does speech go, a whole line at a time: the oldest line that starts after a
// line's end while other speech waits. When all that waits is one line (being heard, or
// alone), its newest speech goes instead, up to the quiet that ends it. The quiet between
// two lines stays. Every piece keeps its place in the request's audio.
class SpeechBacklog
{
public:
    struct Limits {
        // Waiting speech beyond this makes a line go.
        double speechSeconds = 20;
        // A quiet this long ends a line; a longer one waits only this long: its beginning,
        // and its last `leadInSeconds`, which lead into what is said next.
        double lineEndSeconds = 2.3;
        double leadInSeconds = 0.5;
        // So does waiting audio of any kind beyond this: a bound on memory only, far above
        // what lines of speech with the quiets that end them take, which only a long run of
        // clicks or taps with short quiets between them reaches.
        double audioSeconds = 300;
    };

    struct Piece {
        AudioBuffer buffer;
        double offset = 0; // seconds from the request's first audio to this buffer
        double seconds = 0;
        bool quiet = false;
    };

    explicit SpeechBacklog(Limits limits);

    // Adds the request's next buffer at `offset` (seconds from the request's first audio),
    // never before the end of the buffer given before it. True when waiting speech began to go
    // to make room: once for each line that goes.
    bool append(const AudioBuffer &buffer, bool quiet, double offset);
    // The oldest waiting piece, as the recogniser takes it.
    [[nodiscard]] std::optional<Piece> takeFront();
    [[nodiscard]] QList<Piece> takeAll();
    // The request ended just before what waits now, which therefore starts a line.
    void lineEndsHere();

    [[nodiscard]] bool isEmpty() const { return m_pieces.empty(); }
    // Where the oldest waiting piece lies in the request's audio.
    [[nodiscard]] std::optional<double> frontOffset() const;
    // Where the audio given so far ends in the request's audio, whatever of it went.
    [[nodiscard]] double givenSeconds() const { return m_nextOffset; }
    [[nodiscard]] double seconds() const { return m_seconds; }
    [[nodiscard]] double speechSeconds() const { return m_speechSeconds; }

private:
    using Pieces = std::deque<Piece>;

    [[nodiscard]] bool overrun() const;
    [[nodiscard]] double quietAtTheBack() const;
    // Of the quiet starting at `first`, the first piece after the beginning it keeps.
    [[nodiscard]] Pieces::iterator afterKeptBeginning(Pieces::iterator first);
    // Lets one line's speech go; false when no speech waits.
    bool dropLine();
    // The first waiting piece of the oldest line that starts after a line's end.
    [[nodiscard]] Pieces::iterator oldestWholeLine();
    // From `from` on, the first piece of the quiet that ends the line, or the end.
    [[nodiscard]] Pieces::iterator lineEnd(Pieces::iterator from);
    Pieces::iterator erase(Pieces::iterator first, Pieces::iterator last);
    // Shortens the quiet around `at` to the span that ends a line, keeping its end.
    void shortenQuietAround(Pieces::iterator at);
    void startSkipping(double quietSeen);

    static constexpr double unlimited = std::numeric_limits<double>::infinity();

    Limits m_limits;
    Pieces m_pieces;
    double m_seconds = 0;
    double m_speechSeconds = 0;
    double m_nextOffset = 0;
    // Quiet the recogniser took since the last speech it took; unlimited at a line's start.
    double m_quietTaken = unlimited;
    // The rest of a line that went is let go as it arrives, up to the quiet that ends it.
    bool m_skipping = false;
    double m_quietSinceSkipped = 0;
};

} // namespace brivane

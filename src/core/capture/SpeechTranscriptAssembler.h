#pragma once

#include "core/capture/SpeechWord.h"
#include "core/model/Transcript.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace brivane {

// Turns the cumulative results of one recognition request of one speaker into
// transcripts: one open transcript re-published under the same id while the utterance
// grows, and final ones committed whenever the recogniser has visibly moved on to a new
// utterance (its results dropped their beginning, or restarted with a much shorter text).
class SpeechTranscriptAssembler
{
public:
    // `newId` makes the id of each new open transcript (a random upper-case UUID by default).
    SpeechTranscriptAssembler(Speaker speaker, double timeBase, std::function<QString()> newId = {});

    // One result with its callback sequence number and, optionally, the session time at
    // which it arrived. Gives the transcripts to publish: committed ones first, then the
    // updated open one.
    [[nodiscard]] QList<Transcript> receive(const QString &text, const QList<SpeechWord> &words, bool final,
                                            int sequence, std::optional<double> at = std::nullopt);
    // Closes the assembler; gives the open transcript marked final, if there is one.
    [[nodiscard]] QList<Transcript> finish();

    [[nodiscard]] Speaker speaker() const { return m_speaker; }
    [[nodiscard]] double timeBase() const { return m_timeBase; }
    [[nodiscard]] const std::optional<Transcript> &current() const { return m_current; }
    [[nodiscard]] int lastSequence() const { return m_lastSequence; }
    [[nodiscard]] bool isFinished() const { return m_finished; }
    [[nodiscard]] std::optional<double> committedThrough() const { return m_committedThrough; }

    // Whether a much shorter untimed result means the recogniser started a new utterance.
    // Both texts are normalised.
    [[nodiscard]] static bool isUntimedReset(const QString &previous, const QString &incoming);

private:
    // What is left of a result once the words already committed are skipped.
    enum class Remainder { text, nothing, unusable };
    // How a result relates to the open transcript.
    enum class Overlap {
        stale, // older than what is shown: dropped
        untimedText, // compared by text, a much shorter text closing the open one
        text, // compared by text only
        settled, // nothing left to compare
    };

    // Drops the words (and their text) before `committedThrough`, less some slack.
    [[nodiscard]] static Remainder skipCommitted(double committedThrough, QString &text, QList<SpeechWord> &words);
    // Commits what the recogniser has moved past into `result`; false when the result is stale.
    [[nodiscard]] bool settleCurrent(const QString &text, const QList<SpeechWord> &words, QList<Transcript> &result);
    [[nodiscard]] Overlap compareTimed(const QList<SpeechWord> &words, QList<Transcript> &result);
    // Makes the result the open transcript (closed at once when final) and gives it.
    [[nodiscard]] Transcript publishOpen(
        const QString &text, const QList<SpeechWord> &words, bool final, std::optional<double> at);

    Speaker m_speaker;
    double m_timeBase;
    std::function<QString()> m_newId;
    std::optional<Transcript> m_current;
    QList<SpeechWord> m_words;
    int m_lastSequence = 0;
    bool m_finished = false;
    std::optional<double> m_committedThrough;
};

} // namespace brivane

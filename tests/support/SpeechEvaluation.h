#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace brivane::SpeechEvaluation {

// A recording of real speech with what was said, for measuring recognition.
struct Recording {
    QString id;
    QString path;      // WAV file
    QString reference; // lower-case words
};

// The LibriVox clips of Debian's pocketsphinx-testdata, in the order of their
// transcription file; empty when the package is missing.
[[nodiscard]] QList<Recording> libriVoxRecordings();

struct Samples {
    QList<float> mono; // -1…1
    double sampleRate = 0;
};

// A 16-bit PCM WAV file, its channels averaged.
[[nodiscard]] std::optional<Samples> readWav(const QString &path);

// Word-level edit distance between a reference and a hypothesis (case-insensitive).
struct WordErrors {
    qsizetype errors = 0;
    qsizetype referenceWords = 0;

    [[nodiscard]] double rate() const { return referenceWords > 0 ? double(errors) / double(referenceWords) : 0.0; }
    WordErrors &operator+=(const WordErrors &other);
};
[[nodiscard]] WordErrors wordErrors(const QString &reference, const QString &hypothesis);

} // namespace brivane::SpeechEvaluation

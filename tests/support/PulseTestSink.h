#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brivane::test {

// The PulseAudio server of scripts/with-test-services and its null sink "spk", whose
// monitor is the default monitor source.
class PulseTestSink
{
public:
    static QString server(); // BRIVANE_TEST_PULSE_SERVER
    static inline const QString sinkName = QStringLiteral("spk");

    // Plays a sound file into `sink` and returns once it has been played; false on failure.
    static bool play(const QString &file, const QString &sink = sinkName);
    // Runs pactl against the test server; the output, or nothing on failure.
    static std::optional<QString> pactl(const QStringList &arguments);

    // Writes mono 16-bit samples (-1…1) as a WAV file.
    static bool writeWav(const QString &path, const QList<float> &samples, int sampleRate);
};

} // namespace brivane::test

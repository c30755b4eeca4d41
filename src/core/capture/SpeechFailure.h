#pragma once

#include "core/capture/SpeechRecognizerError.h"

#include <QString>

namespace brivane {

// What a recogniser error means for the user: the text to show, whether a system
// setting must change before retrying helps, and whether it only means silence.
class SpeechFailure
{
public:
    explicit SpeechFailure(const SpeechRecognizerError &error);

    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] bool needsSettings() const { return m_needsSettings; }
    [[nodiscard]] bool isNoSpeech() const { return m_isNoSpeech; }

    bool operator==(const SpeechFailure &) const = default;

    static inline const QString localRecognitionDomain = QStringLiteral("kLSRErrorDomain");
    static inline const QString assistantDomain = QStringLiteral("kAFAssistantErrorDomain");

private:
    QString m_message;
    bool m_needsSettings = false;
    bool m_isNoSpeech = false;
};

} // namespace brivane

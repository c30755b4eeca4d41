#pragma once

#include <QString>

#include <memory>

namespace brivane {

// An error reported by a speech recogniser: a domain, a code, the recogniser's own
// description and, possibly, the error it wraps.
struct SpeechRecognizerError {
    QString domain;
    qint64 code = 0;
    QString localizedDescription;
    std::shared_ptr<const SpeechRecognizerError> underlying;

    [[nodiscard]] SpeechRecognizerError wrapping(SpeechRecognizerError inner) const;
    // Compares the whole chain by value.
    bool operator==(const SpeechRecognizerError &other) const;
};

} // namespace brivane

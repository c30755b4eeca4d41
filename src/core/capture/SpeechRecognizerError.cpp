/*
 * Builds and compares chains of recogniser errors linked through a shared pointer to the wrapped
 * error.
 */
#include "core/capture/SpeechRecognizerError.h"

namespace brivane {

SpeechRecognizerError SpeechRecognizerError::wrapping(SpeechRecognizerError inner) const
{
    // Copies this error and replaces whatever it wrapped with `inner`.
    SpeechRecognizerError outer = *this;
    outer.underlying = std::make_shared<const SpeechRecognizerError>(std::move(inner));
    return outer;
}

bool SpeechRecognizerError::operator==(const SpeechRecognizerError &other) const
{
    if (domain != other.domain || code != other.code || localizedDescription != other.localizedDescription)
        return false;
    // The chains are equal only when both end at the same depth.
    if (!underlying || !other.underlying)
        return !underlying && !other.underlying;
    return *underlying == *other.underlying;
}

} // namespace brivane

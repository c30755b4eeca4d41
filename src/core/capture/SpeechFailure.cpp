/*
 * Classifies a recogniser error chain into a user message, a settings flag and a no-speech flag.
 * It walks down the wrapped errors until it reaches a case it recognises, then words the message
 * after that error.
 */
#include "core/capture/SpeechFailure.h"

namespace brivane {

namespace {

// Recognisers wrap the telling error in outer ones; look this far down at most.
constexpr int maximumUnwrapDepth = 5;

constexpr qint64 disabledCode = 201;
constexpr qint64 missingAssetsCode = 102;
constexpr qint64 notAuthorizedCode = 1700;
constexpr qint64 noSpeechCode = 1110;

// Only these three domain and code pairs stop the unwrapping. The no-speech code does not stop it.
bool isKnownCase(const SpeechRecognizerError &error)
{
    if (error.domain == SpeechFailure::localRecognitionDomain)
        return error.code == missingAssetsCode || error.code == disabledCode;
    if (error.domain == SpeechFailure::assistantDomain)
        return error.code == notAuthorizedCode;
    return false;
}

} // namespace

SpeechFailure::SpeechFailure(const SpeechRecognizerError &error)
{
    // This stops at the first known case, at the end of the chain, or after five steps down. For
    // example, an unknown error wrapping a disabled-recognition error classifies as the inner one.
    const SpeechRecognizerError *classified = &error;
    for (int level = 0; level < maximumUnwrapDepth; ++level) {
        if (isKnownCase(*classified) || !classified->underlying)
            break;
        classified = classified->underlying.get();
    }

    // No-speech is judged only on the error the loop stopped at, which may be an inner one.
    m_isNoSpeech = classified->domain == assistantDomain && classified->code == noSpeechCode;

    if (classified->domain == localRecognitionDomain && classified->code == disabledCode) {
        m_needsSettings = true;
        m_message = QStringLiteral("Apple speech recognition is disabled. Enable Dictation in System Settings → "
                                   "Keyboard, then retry captions.");
    } else if (classified->domain == localRecognitionDomain && classified->code == missingAssetsCode) {
        m_needsSettings = true;
        m_message = QStringLiteral("Speech language files are missing. Set up the recognition language in System "
                                   "Settings → Keyboard → Dictation, then retry captions.");
    } else if (classified->domain == assistantDomain && classified->code == notAuthorizedCode) {
        m_needsSettings = true;
        m_message = QStringLiteral("Speech recognition is not authorized. Enable brivane in System Settings → "
                                   "Privacy & Security → Speech Recognition.");
    } else {
        // Unknown errors keep the settings flag false and show their domain, code and the
        // recogniser's own description.
        m_message = QStringLiteral("Speech recognition failed (") + classified->domain + QStringLiteral(" / ")
            + QString::number(classified->code) + QStringLiteral("): ") + classified->localizedDescription;
    }
}

} // namespace brivane

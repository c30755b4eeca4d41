/*
 * Tests for SpeechFailure, which turns a speech recogniser error, possibly wrapped in others, into
 * a user message and two flags. Known domain and code pairs get fixed messages and needsSettings.
 * One pair is marked as no speech, and anything else gets a generic text naming a domain, code and
 * description. The search descends through wrapped errors only to a limited depth.
 */
#include "core/capture/SpeechFailure.h"

#include <gtest/gtest.h>

namespace brivane {
namespace speech_failure_test {

SpeechRecognizerError error(const QString &domain, qint64 code, const QString &description = QStringLiteral("Failed"))
{
    return {domain, code, description, {}};
}

SpeechRecognizerError wrapped(SpeechRecognizerError inner, int levels)
{
    // Counting down makes Outer1 the outermost error and has Outer<levels> wrap inner directly, so
    // inner sits at depth levels.
    for (int level = levels; level > 0; --level)
        inner = error(QStringLiteral("Outer%1").arg(level), 500 + level, QStringLiteral("Level %1").arg(level)).wrapping(inner);
    return inner;
}

TEST(SpeechFailure, ClassifiesTheKnownCasesAlsoWhenWrapped)
{
    struct Case {
        QString domain;
        qint64 code;
        QString message;
    };
    const Case cases[] = {
        {QStringLiteral("kLSRErrorDomain"), 201,
         QStringLiteral("Apple speech recognition is disabled. Enable Dictation in System Settings → Keyboard, then retry "
                        "captions.")},
        {QStringLiteral("kLSRErrorDomain"), 102,
         QStringLiteral("Speech language files are missing. Set up the recognition language in System Settings → "
                        "Keyboard → Dictation, then retry captions.")},
        {QStringLiteral("kAFAssistantErrorDomain"), 1700,
         QStringLiteral("Speech recognition is not authorized. Enable brivane in System Settings → Privacy & Security "
                        "→ Speech Recognition.")},
    };
    for (const Case &c : cases) {
        // Depths 0, 2 and 5 all reach the known error, and five is the deepest depth checked.
        for (const int levels : {0, 2, 5}) {
            const SpeechFailure failure(wrapped(error(c.domain, c.code), levels));
            EXPECT_EQ(failure.message(), c.message) << levels;
            EXPECT_TRUE(failure.needsSettings());
            EXPECT_FALSE(failure.isNoSpeech());
        }
    }
}

TEST(SpeechFailure, NoSpeechUsesTheGenericText)
{
    // This pair is not a settings problem, so the generic text is used while isNoSpeech is set.
    const SpeechFailure failure(error(QStringLiteral("kAFAssistantErrorDomain"), 1110, QStringLiteral("No speech detected")));
    EXPECT_TRUE(failure.isNoSpeech());
    EXPECT_FALSE(failure.needsSettings());
    EXPECT_EQ(failure.message(),
              QStringLiteral("Speech recognition failed (kAFAssistantErrorDomain / 1110): No speech detected"));
}

TEST(SpeechFailure, LooksAtMostFiveLevelsDown)
{
    // Seven levels of unknown errors: the fifth level below the given one is named.
    const SpeechFailure deep(wrapped(error(QStringLiteral("Inner"), 7), 7));
    // Outer1 sits at depth 0 through Outer7 at depth 6, with Inner at depth 7. The deepest error
    // examined is Outer6, five below the outermost, and the generic text names it.
    EXPECT_EQ(deep.message(), QStringLiteral("Speech recognition failed (Outer6 / 506): Level 6"));

    // A known case six levels down is out of reach.
    const SpeechFailure tooDeep(wrapped(error(QStringLiteral("kLSRErrorDomain"), 201), 6));
    // At depth 6 the known pair is never seen, so the message again names Outer6.
    EXPECT_FALSE(tooDeep.needsSettings());
    EXPECT_EQ(tooDeep.message(), QStringLiteral("Speech recognition failed (Outer6 / 506): Level 6"));
}

TEST(SpeechFailure, AnUnknownErrorAloneGetsTheGenericText)
{
    const SpeechFailure failure(error(QStringLiteral("pocketsphinx"), 3, QStringLiteral("The recogniser could not decode.")));
    EXPECT_FALSE(failure.needsSettings());
    EXPECT_FALSE(failure.isNoSpeech());
    EXPECT_EQ(failure.message(),
              QStringLiteral("Speech recognition failed (pocketsphinx / 3): The recogniser could not decode."));
}

} // namespace
} // namespace brivane

#pragma once

#include <QString>

#include <optional>

namespace brivane {

// Text rules about spoken questions: where a question starts in an utterance, a
// normalised key of the request, and whether two utterances carry the same request
// behind a different lead-in ("so my next question, …").
class SpokenRequest
{
public:
    SpokenRequest() = delete;

    // The utterance from its first question words to the end, trimmed; none without a
    // question start.
    [[nodiscard]] static std::optional<QString> focus(const QString &text);
    // The speech key of the focus, with "wanna" spelled "want to"; none without a
    // question start.
    [[nodiscard]] static std::optional<QString> key(const QString &text);
    // Both texts hold an allowed lead-in and a request; the lead-ins differ and the
    // requests are equal.
    [[nodiscard]] static bool sameRequestWithRevisedLeadIn(const QString &a, const QString &b);
};

} // namespace brivane

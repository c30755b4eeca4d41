/*
 * Locates where a question begins in spoken text with one regex, then derives keys and lead-ins
 * from that point. focus and key search the raw utterance. partsOf searches its speech key and
 * separates the part before the question words as a lead-in, which must be empty or a whole
 * allowed phrase. sameRequestWithRevisedLeadIn compares those parts for two utterances.
 */
#include "core/policy/SpokenRequest.h"

#include "core/foundation/UnicodeRegex.h"
#include "core/policy/PromptAdmission.h"

namespace brivane {

namespace {

const QRegularExpression &questionStart()
{
    // Group 1 captures the question words. They may start the text, follow sentence-ending
    // punctuation, or follow the word "question". The first match in the text wins.
    static const QRegularExpression pattern = unicodeRegex(QStringLiteral(
        "(?i)(?:^\\s*|[.!?。！？]\\s*|\\bquestion\\s*[:.,]?\\s*)(what\\b|why\\b|how\\b|when\\b|where\\b|who\\b|"
        "which\\b|"
        "can you\\b|could you\\b|would you\\b|do you\\b|did you\\b|have you\\b|are you\\b|tell me\\b|describe\\b|"
        "explain\\b|walk me through\\b|give (?:me |us )?an example\\b|请|为什么|如何|你有什么|你有哪些|介绍|讲讲)"));
    return pattern;
}

const QRegularExpression &leadInPattern()
{
    static const QRegularExpression pattern = unicodeRegex(QStringLiteral(
        "^(?:(?:now|so|okay|ok|well|and)\\s+)*(?:(?:for\\s+)?(?:my|our|the)\\s+(?:first|second|third|next)\\s+"
        "question|never\\s+(?:mind\\s+)?(?:my\\s+)?next\\s+question)$"));
    return pattern;
}

// Where the question words of the first match begin; none without a match.
std::optional<qsizetype> questionStartIn(const QString &text)
{
    const QRegularExpressionMatch match = questionStart().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qsizetype start = match.capturedStart(1);
    // Guards against a capture offset outside the text before it is used as a position.
    if (start < 0 || start > text.size())
        return std::nullopt;
    return start;
}

struct Parts {
    QString leadIn;
    QString request;
};

std::optional<Parts> partsOf(const QString &text)
{
    // Matching on the speech key means lead-in and request are both compared in their normalised
    // form.
    const QString key = PromptAdmission::speechKey(text);
    const auto start = questionStartIn(key);
    if (!start)
        return std::nullopt;
    const QString request = key.mid(*start).trimmed();
    // For "so my next question what is raft", the request is "what is raft" and the lead-in is "so
    // my next question".
    const qsizetype at = key.lastIndexOf(request);
    const QString leadIn = key.left(at < 0 ? 0 : at).trimmed();
    // An empty lead-in is accepted. A non-empty one must be one of the allowed phrases in full, or
    // the utterance has no parts.
    if (!leadIn.isEmpty() && !leadInPattern().match(leadIn).hasMatch())
        return std::nullopt;
    return Parts {leadIn, request};
}

} // namespace

std::optional<QString> SpokenRequest::focus(const QString &text)
{
    const auto start = questionStartIn(text);
    if (!start)
        return std::nullopt;
    return text.mid(*start).trimmed();
}

std::optional<QString> SpokenRequest::key(const QString &text)
{
    const auto focused = focus(text);
    if (!focused)
        return std::nullopt;
    // The replacement is applied after keying, so both spellings produce one key.
    return PromptAdmission::speechKey(*focused).replace(QStringLiteral("wanna"), QStringLiteral("want to"));
}

bool SpokenRequest::sameRequestWithRevisedLeadIn(const QString &a, const QString &b)
{
    const auto first = partsOf(a);
    const auto second = partsOf(b);
    // Two utterances that both lack a lead-in have equal lead-ins, so they give false even when
    // the requests match.
    return first && second && first->leadIn != second->leadIn && first->request == second->request;
}

} // namespace brivane

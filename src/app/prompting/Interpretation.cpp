/*
 * Builds the router's decisions: a fixed review decision when fast classification cannot fit the
 * context, an optional review that overrides a "wait" or "ignore" decision, and a decision parsed
 * from the model's JSON reply. The override looks at the newest spoken turn of the snapshot and at
 * what the quick prompt policy has already displayed. It returns nothing whenever the original
 * decision should stand.
 */
#include "app/prompting/Interpretation.h"

#include "app/prompting/HintSnapshot.h"
#include "core/policy/QuickPromptPolicy.h"
#include "core/policy/SpokenRequest.h"

namespace brivane {

Interpretation Interpretation::contextTooLarge()
{
    // All classification fields stay unset and invalidates_previous is false, so this decision
    // carries only the action, the question and the reason.
    return Interpretation {
        .action = QStringLiteral("review"),
        .question = QStringLiteral("Review the current question using the protected original evidence."),
        .reason = QStringLiteral("Fast classification could not fit the protected context; check completeness and "
                                 "novelty before showing a hint."),
        .invalidates_previous = false,
        .question_relation = std::nullopt,
        .needs_deep = std::nullopt,
        .needs_web = std::nullopt,
        .public_search_intent = std::nullopt,
        .question_type = std::nullopt,
        .answer_stage = std::nullopt,
        .deep_need = std::nullopt,
        .external_evidence_need = std::nullopt,
    };
}

std::optional<Interpretation> Interpretation::reviewingCurrentSpeech(
    const HintSnapshot &snapshot, const QuickPromptPolicy &answered) const
{
    // Only "wait" and "ignore" are reconsidered; any other action stands as decided.
    if (action != u"wait" && action != u"ignore")
        return std::nullopt;

    const ContextEvent *latest = nullptr;
    const QList<ContextEvent> &events = snapshot.context.events();
    // Finds the newest turn spoken by either party and skips other event kinds. If the candidate
    // spoke last, nothing is overridden.
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
        if (it->kind == ContextEvent::Kind::interviewer || it->kind == ContextEvent::Kind::candidate) {
            latest = &*it;
            break;
        }
    }
    if (!latest || latest->kind != ContextEvent::Kind::interviewer)
        return std::nullopt;

    const std::optional<QString> focus = SpokenRequest::focus(latest->text);
    // "ignore" is overridden only when the speech contains a spoken request focus. "wait" is
    // overridden even without one.
    if (action == u"ignore" && !focus)
        return std::nullopt;
    // Two checks guard against repeats: first the whole speech as a displayed speech request, then
    // the request text itself as displayed.
    if (answered.hasDisplayedSpeechRequest(latest->text))
        return std::nullopt;
    // The focused request is preferred, for example a question after an acknowledgment. Otherwise
    // the whole speech is used.
    const QString request = focus.value_or(latest->text);
    if (answered.hasDisplayed(request))
        return std::nullopt;

    // Keeps the model's invalidates_previous but fixes the rest: a new question at the initial
    // stage, with no deep or web work.
    return Interpretation {
        .action = QStringLiteral("review"),
        .question = request,
        .reason = QStringLiteral(
            "Reassess the latest interviewer request quoted in Request, including any question after an "
            "acknowledgment. The prior question/category are historical and must not replace this source. Text "
            "stability and ASR final/partial labels do not establish semantic completeness. Return "
            "should_show=false for truly unfinished requests or already delivered advice."),
        .invalidates_previous = invalidates_previous,
        .question_relation = QStringLiteral("new"),
        .needs_deep = false,
        .needs_web = false,
        .public_search_intent = std::nullopt,
        .question_type = std::nullopt,
        .answer_stage = QStringLiteral("initial"),
        .deep_need = QStringLiteral("none"),
        .external_evidence_need = QStringLiteral("none"),
    };
}

JsonResult<Interpretation> Interpretation::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("Interpretation"));
    // action, question, reason and invalidates_previous are read as required; every other key is
    // optional and stays unset when absent.
    Interpretation decision {
        .action = r.string(QStringLiteral("action")),
        .question = r.string(QStringLiteral("question")),
        .reason = r.string(QStringLiteral("reason")),
        .invalidates_previous = r.boolean(QStringLiteral("invalidates_previous")),
        .question_relation = r.optString(QStringLiteral("question_relation")),
        .needs_deep = r.optBoolean(QStringLiteral("needs_deep")),
        .needs_web = r.optBoolean(QStringLiteral("needs_web")),
        .public_search_intent = r.optValue(QStringLiteral("public_search_intent"), &PublicSearchIntent::fromJson),
        .question_type = r.optString(QStringLiteral("question_type")),
        .answer_stage = r.optString(QStringLiteral("answer_stage")),
        .deep_need = r.optString(QStringLiteral("deep_need")),
        .external_evidence_need = r.optString(QStringLiteral("external_evidence_need")),
    };
    return r.finish(std::move(decision));
}

} // namespace brivane

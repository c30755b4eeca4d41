/*
 * Answers questions about a copied session for the prompt pipeline: whether the screen may be
 * used, which event is the newest interviewer speech, and whether a personal question can be
 * answered without the screen. `usesPersonalTurn` gates on the conversation kind, the screen and
 * eligible interviewer speech. `omitsScreenForPersonalAnswer` needs the decision stage's policy, a
 * non-user trigger, and a current question that matches the latest interviewer speech and has no
 * visual cue.
 */
#include "app/prompting/HintSnapshot.h"

#include "core/foundation/TextUnits.h"
#include "core/foundation/UnicodeRegex.h"
#include "core/model/TextPolicy.h"
#include "core/policy/PromptAdmission.h"
#include "core/policy/QuestionType.h"

#include <algorithm>

namespace brivane {

namespace {

// A personal question is answered without the screen only when its speech key is at
// least this long (characters), so a fragment never decides it.
constexpr qsizetype minimumQuestionKeyCharacters = 8;

bool mentionsVisual(const QString &text)
{
    // Matches the English cue words case-insensitively as whole words. The other-script phrases
    // sit outside the \b group and match anywhere in the text.
    static const QRegularExpression visualCue = unicodeRegex(QStringLiteral(
        R"((?i)\b(screen|diagram|chart|slide|shown|attached|picture|image|whiteboard|above|below)\b|屏幕|图中|这张图|上面|下面|附件)"));
    return visualCue.match(text).hasMatch();
}

} // namespace

bool HintSnapshot::screenInUse() const
{
    // A screen reading the user asked for counts even when capture is switched off in settings.
    return settings.screenCaptureEnabled() || includesManualScreen;
}

const ContextEvent *HintSnapshot::latestInterviewerEvent() const
{
    // Walking from the end makes the first interviewer match the newest one. The pointer refers
    // into this snapshot's context.
    for (auto it = context.events().crbegin(); it != context.events().crend(); ++it) {
        if (it->kind == ContextEvent::Kind::interviewer)
            return &*it;
    }
    return nullptr;
}

bool HintSnapshot::usesPersonalTurn() const
{
    // A mixed interview type is treated like a personal conversation.
    const bool personal
        = settings.isPersonalConversation() || questionTypePreset(settings.interviewType) == QuestionType::mixed;
    if (!personal || screenInUse())
        return false;
    // Any eligible interviewer event qualifies, not only the latest one.
    return std::any_of(context.events().cbegin(), context.events().cend(), [](const ContextEvent &event) {
        return event.kind == ContextEvent::Kind::interviewer && TextPolicy::eligible(event.text, Speaker::interviewer);
    });
}

bool HintSnapshot::omitsScreenForPersonalAnswer() const
{
    // With no policy yet (before the decision stage), or a type other than these three, the screen
    // stays in.
    if (!policy
        || (policy->type != QuestionType::behavioral && policy->type != QuestionType::motivation
            && policy->type != QuestionType::knowledge))
        return false;
    // Runs the user started keep the screen.
    if (trigger.startsWith(u"User"))
        return false;
    if (!currentQuestion)
        return false;
    const ContextEvent *event = latestInterviewerEvent();
    if (!event)
        return false;
    const QString questionKey = PromptAdmission::speechKey(*currentQuestion);
    // Graphemes are counted, so a 5-character key returns false even if it matches.
    if (graphemeCount(questionKey) < minimumQuestionKeyCharacters)
        return false;
    // The question's key must occur inside the latest interviewer speech key, so the question must
    // be what was just said.
    if (!PromptAdmission::speechKey(event->text).contains(questionKey))
        return false;
    // The space keeps the last word of the question and the first word of the speech apart, so \b
    // still separates them.
    return !mentionsVisual(*currentQuestion + u' ' + event->text);
}

} // namespace brivane

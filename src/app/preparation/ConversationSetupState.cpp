/*
 * Computes what a conversation setup form shows and decides, mostly through static functions over
 * settings, preparation state and library entries. Picker functions build entries and values,
 * enabled rules combine busy flags, and activated and savedTarget decide from the returned store
 * state whether a target is copied or recorded. The only instance state is savedNotice, which use
 * clears, recordSaved sets and notice shows unless the store reports a failure.
 */
#include "app/preparation/ConversationSetupState.h"

#include "app/preparation/PreparationChecklist.h"
#include "core/foundation/Uuid.h"
#include "core/library/ResumePolicy.h"
#include "core/policy/PreparationSelector.h"

namespace brivane {

const QStringList &ConversationSetupState::conversationTypes()
{
    // Built once on the first call and returned by reference, so every caller shares one list
    // whose order is the picker's order.
    static const QStringList types {
        QStringLiteral("Mixed interview"),
        QStringLiteral("HR / Recruiter chat"),
        QStringLiteral("Behavioral"),
        QStringLiteral("Project deep dive"),
        QStringLiteral("Coding"),
        QStringLiteral("Design review"),
        QStringLiteral("System design"),
        QStringLiteral("ML / LLM design"),
        QStringLiteral("Technical knowledge"),
        QStringLiteral("Motivation"),
    };
    return types;
}

QString ConversationSetupState::savedTargetValue(const std::optional<PreparationState> &state)
{
    return PreparationChecklist::hasCurrentTarget(state) ? state->target->id : QString();
}

QList<ConversationSetupState::Entry> ConversationSetupState::savedTargetEntries(
    const std::optional<PreparationState> &state)
{
    QList<Entry> entries;
    // The placeholder leads the list only while nothing is current, which is exactly when
    // savedTargetValue gives the empty value it carries.
    if (!PreparationChecklist::hasCurrentTarget(state))
        entries.append({QString(), chooseSavedTarget});
    if (state)
        entries.append(PreparationChecklist::targetEntries(*state));
    return entries;
}

bool ConversationSetupState::savedTargetEnabled(bool storeBusy, const std::optional<PreparationState> &state)
{
    // Needs a loaded state with at least one saved target; a missing state disables the picker
    // just like a busy store.
    return !storeBusy && state && !state->targets.isEmpty();
}

bool ConversationSetupState::reloadEnabled(bool storeBusy, const std::optional<PreparationState> &state)
{
    return !storeBusy && PreparationChecklist::hasCurrentTarget(state);
}

QString ConversationSetupState::jobDescription(const PreparationTarget &target)
{
    QStringList parts;
    // Empty parts are skipped so no stray line break appears: team "Payments" with an empty jd
    // gives just "Payments".
    if (!target.team.isEmpty())
        parts.append(target.team);
    if (!target.jd.isEmpty())
        parts.append(target.jd);
    return parts.join(u'\n');
}

void ConversationSetupState::copyTarget(Settings &settings, const PreparationTarget &target)
{
    settings.company = target.company;
    settings.role = target.role;
    settings.jobDescription = jobDescription(target);
    settings.preparationTargetID = target.id;
}

std::optional<PreparationTarget> ConversationSetupState::activated(
    const QString &chosen, const QString &storeMessage, const std::optional<PreparationState> &state)
{
    // A store failure, a missing current target or a current target other than the chosen id
    // yields nothing, so a failed or stale activation leaves the brief alone.
    if (!storeMessage.isEmpty() || !PreparationChecklist::hasCurrentTarget(state) || state->target->id != chosen)
        return std::nullopt;
    return state->target;
}

bool ConversationSetupState::saveEnabled(bool storeBusy, const Settings &settings)
{
    return !storeBusy && !settings.company.trimmed().isEmpty() && !settings.role.trimmed().isEmpty();
}

PreparationAction ConversationSetupState::saveAction(const Settings &settings)
{
    // Builds the save from the brief's company, role and job description, with an empty string in
    // the third field.
    return PreparationAction::saveTarget(
        PreparationTargetFields(settings.company, settings.role, QString(), settings.jobDescription));
}

std::optional<QString> ConversationSetupState::savedTarget(const std::optional<QUuid> &userBefore,
    const std::optional<QUuid> &userAfter, bool sessionActive, bool sessionBusy, const QString &storeMessage,
    const std::optional<PreparationState> &state, const std::optional<QString> &targetBefore)
{
    // A change of account between request and return discards the result, even when the new state
    // has a current target.
    if (userBefore != userAfter)
        return std::nullopt;
    if (sessionActive || sessionBusy || !storeMessage.isEmpty())
        return std::nullopt;
    // Only a current target different from the one before counts as newly saved; with no target
    // before, any current id is returned.
    if (!PreparationChecklist::hasCurrentTarget(state) || state->target->id == targetBefore)
        return std::nullopt;
    return state->target->id;
}

std::optional<QString> ConversationSetupState::linksSignature(const std::optional<PreparationState> &state)
{
    if (!state)
        return std::nullopt;
    QString signature;
    // Each link adds id:confirmed:stale with no separator between links, e.g. links a (confirmed,
    // not stale) and b (neither) give "a:true:falseb:false:false"; no state gives nothing, an
    // empty link list an empty string.
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    for (const PreparationLink &link : state->links)
        signature += link.material_id + u':' + flag(link.confirmed) + u':' + flag(link.stale);
    return signature;
}

QSet<QUuid> ConversationSetupState::confirmedPriorities(const std::optional<PreparationState> &state)
{
    QSet<QUuid> ids;
    if (!state)
        return ids;
    for (const PreparationLink &link : state->links) {
        if (!link.confirmed || link.stale)
            continue;
        if (auto id = parseUuid(link.material_id))
            ids.insert(*id);
    }
    return ids;
}

std::optional<PreparationTarget> ConversationSetupState::followTarget(
    const std::optional<PreparationState> &state, const Settings &settings)
{
    if (!PreparationChecklist::hasCurrentTarget(state))
        return std::nullopt;
    // Nothing is returned when the brief already records this target's id, so the same target is
    // not copied over the brief again.
    if (settings.preparationTargetID == state->target->id)
        return std::nullopt;
    return state->target;
}

QString ConversationSetupState::screenTitle(bool on)
{
    return on ? QStringLiteral("Screen capture is ON · 屏幕采集已开启")
              : QStringLiteral("Screen capture is OFF · 屏幕采集已关闭");
}

QString ConversationSetupState::screenDetail(bool on)
{
    return on
        ? QStringLiteral("Visible screen content can inform prompts. Turn it off for a conversation-only interview.")
        : QStringLiteral(
            "Only conversation and your selected material inform prompts. System audio and captions continue.");
}

QList<ConversationSetupState::Entry> ConversationSetupState::resumeEntries(const QList<KnowledgeItem> &resumes)
{
    // The empty value always comes first as "No resume", and ids are written upper-case like
    // resumeValue's result, so the two match.
    QList<Entry> entries {{QString(), noResume}};
    for (const KnowledgeItem &resume : resumes)
        entries.append({uuidUpper(resume.id), resume.title});
    return entries;
}

QString ConversationSetupState::resumeValue(
    const QList<KnowledgeItem> &knowledge, const std::optional<QUuid> &selectedID)
{
    // ResumePolicy::selected decides which resume counts; when it gives none, the empty value
    // selects "No resume".
    const auto chosen = ResumePolicy::selected(knowledge, selectedID);
    return chosen ? uuidUpper(chosen->id) : QString();
}

std::optional<QUuid> ConversationSetupState::resumeChoice(const QString &value)
{
    return parseUuid(value);
}

QString ConversationSetupState::resumeHint(bool hasResumes)
{
    return hasResumes
        ? QStringLiteral("Only this resume is used as background. Other versions are excluded. Your stories remain "
                         "searchable.")
        : QStringLiteral("Import resumes in Knowledge, then choose one here.");
}

ConversationSetupState::Details ConversationSetupState::details(const Settings &conversationSettings,
    const QList<KnowledgeItem> &knowledge, const std::optional<LibraryStructure> &structure,
    const QSet<QUuid> &confirmed)
{
    // A missing structure falls back to a default LibraryStructure, so decoration still runs.
    const LibraryStructure library = structure.value_or(LibraryStructure());
    QList<KnowledgeItem> materials;
    // Only entries eligible under the chosen resume are decorated and given to the selector, while
    // prioritised filters the full library by the strategy's ids.
    for (const KnowledgeItem &item : ResumePolicy::eligible(knowledge, conversationSettings.selectedResumeID))
        materials.append(library.decorated(item));
    const SessionStrategy strategy = PreparationSelector::select(conversationSettings, materials, confirmed);
    return Details {
        .strategy = strategyLine(strategy.policy.type),
        .sentence = strategySentence(strategy.policy.type),
        .prioritised = prioritised(knowledge, strategy.priorityIDs),
        .topics = topicsLine(strategy.preferredScopes),
    };
}

QString ConversationSetupState::strategyLine(QuestionType type)
{
    // Each underscore of the raw value becomes a space, so a raw value "x_y" reads "Default
    // strategy: x y".
    return QStringLiteral("Default strategy: ") + rawValue(type).replace(u'_', u' ');
}

QString ConversationSetupState::strategySentence(QuestionType type)
{
    return type == QuestionType::behavioral ? personalSentence : generalSentence;
}

std::optional<QString> ConversationSetupState::topicsLine(const QStringList &scopes)
{
    if (scopes.isEmpty())
        return std::nullopt;
    return QStringLiteral("Topic priorities: ") + scopes.join(QStringLiteral(", "));
}

QList<KnowledgeItem> ConversationSetupState::prioritised(const QList<KnowledgeItem> &knowledge, const QSet<QUuid> &ids)
{
    QList<KnowledgeItem> out;
    for (const KnowledgeItem &item : knowledge) {
        if (ids.contains(item.id))
            out.append(item);
    }
    return out;
}

std::optional<QList<KnowledgeItem>> ConversationSetupState::excluded(QList<KnowledgeItem> knowledge, const QUuid &id)
{
    // The list arrives by value, so only the returned copy changes, and only the first entry with
    // the id is deselected.
    for (KnowledgeItem &item : knowledge) {
        if (item.id == id) {
            item.selected = false;
            return knowledge;
        }
    }
    return std::nullopt;
}

QString ConversationSetupState::refreshLabel(bool storeBusy)
{
    return storeBusy ? QStringLiteral("Refreshing…") : QStringLiteral("Refresh targets");
}

bool ConversationSetupState::use(
    Settings &settings, const PreparationTarget &target, bool sessionActive, bool sessionBusy)
{
    if (!canUse(sessionActive, sessionBusy))
        return false;
    copyTarget(settings, target);
    // Clearing the notice keeps the saved-target text from lingering after a target is copied in.
    savedNotice.clear();
    return true;
}

void ConversationSetupState::recordSaved(Settings &settings, const QString &targetId)
{
    settings.preparationTargetID = targetId;
    savedNotice = savedNoticeText;
}

QString ConversationSetupState::notice(const QString &storeMessage) const
{
    // A store failure replaces the saved notice in the line without clearing it, so the notice
    // shows again once the message is empty.
    if (storeMessage.isEmpty())
        return savedNotice;
    return QStringLiteral("Saved targets are unavailable: ") + storeMessage
        + QStringLiteral(" You can still start with the brief above.");
}

} // namespace brivane

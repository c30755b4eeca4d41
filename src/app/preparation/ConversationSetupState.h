#pragma once

#include "app/preparation/PickerEntry.h"
#include "core/library/LibraryStructure.h"
#include "core/model/KnowledgeItem.h"
#include "core/model/Settings.h"
#include "core/policy/QuestionType.h"
#include "core/preparation/PreparationAction.h"
#include "core/preparation/PreparationState.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <utility>

namespace brivane {

// The logic of the conversation setup form over plain values: its entries, enabled rules,
// texts and the decisions taken when a store request returns. The form holds one of these
// for its own notice; everything else it reads afresh from the session model and the store.
class ConversationSetupState
{
public:
    using Entry = PickerEntry;

    static inline const QString savedNoticeText = QStringLiteral("Target saved to Knowledge.");
    static inline const QString chooseSavedTarget = QStringLiteral("Choose a saved target…");
    static inline const QString noResume = QStringLiteral("No resume");
    static inline const QString briefHint = QStringLiteral(
        "Adjust this brief for today’s conversation. Your saved target and personal materials stay in Knowledge.");
    static inline const QString screenDefaultsHint = QStringLiteral(
        "HR / Recruiter chat, Behavioral and Motivation default to off. You can toggle Screen at any time during the "
        "interview.");
    static inline const QString personalSentence
        = QStringLiteral("Personal stories only. No automatic deeper analysis or web search.");
    static inline const QString generalSentence = QStringLiteral(
        "The current question determines which materials are useful. Relevant material outside the priority scope "
        "remains searchable.");

    // The ten conversation types, in the picker's order.
    [[nodiscard]] static const QStringList &conversationTypes();

    // Saved-target picker: its value, its entries and whether it and "Reload target" react.
    [[nodiscard]] static QString savedTargetValue(const std::optional<PreparationState> &state);
    [[nodiscard]] static QList<Entry> savedTargetEntries(const std::optional<PreparationState> &state);
    [[nodiscard]] static bool savedTargetEnabled(bool storeBusy, const std::optional<PreparationState> &state);
    [[nodiscard]] static bool reloadEnabled(bool storeBusy, const std::optional<PreparationState> &state);

    // The target's team and jd, each only when not empty, one line break between them.
    [[nodiscard]] static QString jobDescription(const PreparationTarget &target);
    // Copies a target into the brief (company, role, focus, target id); the type, screen
    // and resume choices stay. The caller has checked that no session runs.
    static void copyTarget(Settings &settings, const PreparationTarget &target);
    // Whether a target may be copied into the brief now: never while a session runs or is busy.
    [[nodiscard]] static bool canUse(bool sessionActive, bool sessionBusy) { return !sessionActive && !sessionBusy; }

    // After an activation returned: the target to copy, when the store holds it as current
    // and reported no failure.
    [[nodiscard]] static std::optional<PreparationTarget> activated(
        const QString &chosen, const QString &storeMessage, const std::optional<PreparationState> &state);

    // "Save as new target".
    [[nodiscard]] static bool saveEnabled(bool storeBusy, const Settings &settings);
    [[nodiscard]] static PreparationAction saveAction(const Settings &settings);
    // After the save returned: the id of the newly current target to record, or nothing
    // (another account, a session running, a failure, or no new current target).
    [[nodiscard]] static std::optional<QString> savedTarget(const std::optional<QUuid> &userBefore,
        const std::optional<QUuid> &userAfter, bool sessionActive, bool sessionBusy, const QString &storeMessage,
        const std::optional<PreparationState> &state, const std::optional<QString> &targetBefore);

    // The links reaction: the value it watches, and the ids of the materials confirmed and
    // not stale (ids that are no UUID are left out).
    [[nodiscard]] static std::optional<QString> linksSignature(const std::optional<PreparationState> &state);
    [[nodiscard]] static QSet<QUuid> confirmedPriorities(const std::optional<PreparationState> &state);
    // The current-target reaction: the target to copy into the brief, when the store's
    // current target is not the one the brief already came from.
    [[nodiscard]] static std::optional<PreparationTarget> followTarget(
        const std::optional<PreparationState> &state, const Settings &settings);

    // Screen capture card texts.
    [[nodiscard]] static QString screenTitle(bool on);
    [[nodiscard]] static QString screenDetail(bool on);

    // Resume picker.
    [[nodiscard]] static QList<Entry> resumeEntries(const QList<KnowledgeItem> &resumes);
    // The picker's value: the chosen resume's id among the eligible entries, else "".
    [[nodiscard]] static QString resumeValue(
        const QList<KnowledgeItem> &knowledge, const std::optional<QUuid> &selectedID);
    [[nodiscard]] static std::optional<QUuid> resumeChoice(const QString &value);
    [[nodiscard]] static QString resumeHint(bool hasResumes);
    [[nodiscard]] static bool resumeEnabled(bool sessionActive, bool sessionBusy, bool endingSession)
    {
        return !sessionActive && !sessionBusy && !endingSession;
    }

    // What "Preparation details" lists for the conversation's settings (with its resume
    // choice), the library, the account's library structure and the confirmed priorities.
    struct Details {
        QString strategy;
        QString sentence;
        // Library entries in library order.
        QList<KnowledgeItem> prioritised;
        std::optional<QString> topics;
        bool operator==(const Details &) const = default;
    };
    [[nodiscard]] static Details details(const Settings &conversationSettings, const QList<KnowledgeItem> &knowledge,
        const std::optional<LibraryStructure> &structure, const QSet<QUuid> &confirmed);

    // Preparation details.
    [[nodiscard]] static QString strategyLine(QuestionType type);
    [[nodiscard]] static QString strategySentence(QuestionType type);
    [[nodiscard]] static std::optional<QString> topicsLine(const QStringList &scopes);
    // The entries of the library, in its order, that the strategy prioritises.
    [[nodiscard]] static QList<KnowledgeItem> prioritised(
        const QList<KnowledgeItem> &knowledge, const QSet<QUuid> &ids);
    // The library with that entry no longer selected; nothing when no entry has the id.
    [[nodiscard]] static std::optional<QList<KnowledgeItem>> excluded(QList<KnowledgeItem> knowledge, const QUuid &id);

    [[nodiscard]] static QString refreshLabel(bool storeBusy);

    // The form's own notice: empty, or the saved-target text.
    QString savedNotice;
    // Copies a target into the brief and clears the notice; the caller then saves the
    // settings. Nothing happens while a session runs or is busy; gives whether it copied.
    bool use(Settings &settings, const PreparationTarget &target, bool sessionActive, bool sessionBusy);
    // Records the target a save made current and says so.
    void recordSaved(Settings &settings, const QString &targetId);

    // The line under the form: the store's failure, else the saved notice.
    [[nodiscard]] QString notice(const QString &storeMessage) const;
};

} // namespace brivane

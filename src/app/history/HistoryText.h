#pragma once

#include "core/journal/ReviewState.h"
#include "core/model/PromptEntry.h"
#include "core/model/Transcript.h"
#include "core/sync/AccountReplica.h"
#include "core/sync/CloudInterview.h"
#include "core/sync/SyncedInterview.h"

#include <QList>
#include <QString>

#include <optional>

namespace brivane {

// What the history list and the conversation detail show, worked out from the replica:
// the visible list with its search and order, the lines of a card, the file name an export
// proposes and the confirmation texts.
struct HistoryText {
    static inline const QString eyebrow = QStringLiteral("YOUR CONVERSATIONS, COLLECTED");
    static inline const QString title = QStringLiteral("Conversation history");
    static inline const QString subtitle = QStringLiteral("Your completed sessions and saved insights, together.");
    static inline const QString localNote
        = QStringLiteral("Completed sessions are saved on this computer. Sign in to sync them with your web account.");
    static inline const QString signedInNote = QStringLiteral(
        "Your completed sessions and web imports, together. New sessions sync automatically when they end.");
    static inline const QString syncNow = QStringLiteral("Sync now");
    static inline const QString searchPlaceholder = QStringLiteral("Search conversation titles…");
    static inline const QString emptyTitle = QStringLiteral("Your next conversation starts here.");
    static inline const QString emptySubtitle
        = QStringLiteral("Completed conversations will appear here automatically.");
    static inline const QString emptySymbol = QStringLiteral("clock.arrow.circlepath");
    static inline const QString noReview = QStringLiteral("Report pending upload, or not recorded");
    static inline const QString deleteButton = QStringLiteral("Delete conversation");
    static inline const QString deleteTitle = QStringLiteral("Delete conversation?");
    static inline const QString cancel = QStringLiteral("Cancel");
    static inline const QString deletePermanently = QStringLiteral("Delete permanently");

    // Detail.
    static inline const QString done = QStringLiteral("Done");
    static inline const QStringList tabs
        = {QStringLiteral("Overview"), QStringLiteral("Review"), QStringLiteral("Timeline")};
    static inline const QStringList timelineTabs = {QStringLiteral("Transcript"), QStringLiteral("AI prompts"),
        QStringLiteral("Insights"), QStringLiteral("Screen text")};
    static inline const QString noOverviewReview = QStringLiteral("No evaluation report for this older session.");
    static inline const QString overviewNote = QStringLiteral(
        "Open Review for AI feedback and request statistics. After evidence upload, reviews continue in the cloud "
        "even when brivane is closed. Timeline preserves the original conversation and recorded decisions.");
    static inline const QString noTranscript = QStringLiteral("No transcript was saved.");
    static inline const QString noPrompts = QStringLiteral("No AI prompts were saved.");
    static inline const QString noScreenText = QStringLiteral("No screen text was saved.");
    static inline const QString exportButton = QStringLiteral("Export JSON + diagnostics…");
    static inline const QString exporting = QStringLiteral("Exporting…");
    static inline const QString deleteDetailButton = QStringLiteral("Delete conversation…");
    static inline const QString deleteDetailTitle = QStringLiteral("Delete this conversation?");
    static inline const QString deleteLocalMessage
        = QStringLiteral("This removes the saved history from this computer. Exported files are not affected.");
    static inline const QString deleteSyncedMessage = QStringLiteral(
        "This removes the conversation from your account on this computer and web when sync completes. It cannot be "
        "undone.");
    static inline const QString exportFilterName = QStringLiteral("JSON");

    // Not pending deletion and, with a query, whose title contains it (case-insensitive,
    // canonically equivalent forms alike, accents significant); newest date text first, the
    // replica's order kept among equal dates.
    [[nodiscard]] static QList<SyncedInterview> visible(const AccountReplica &replica, const QString &query);
    [[nodiscard]] static bool titleMatches(const QString &title, const QString &query);

    // The first review state of the conversation, if any.
    [[nodiscard]] static std::optional<ReviewState> review(const AccountReplica &replica, const QUuid &id);
    // The non-empty date, company and role joined by " · ".
    [[nodiscard]] static QString details(const CloudInterview &record);
    // The review state's label, or the text for none.
    [[nodiscard]] static QString reviewLine(const AccountReplica &replica, const QUuid &id);
    // "<n> transcript entries · <m> AI prompts · <sync word>".
    [[nodiscard]] static QString counts(const SyncedInterview &entry, bool signedIn);
    // The list's delete alert.
    [[nodiscard]] static QString deleteMessage(const QString &title, bool signedIn);

    // The detail's overview status line.
    [[nodiscard]] static QString overviewStatus(const AccountReplica &replica, const QUuid &id);
    // The detail's delete confirmation.
    [[nodiscard]] static QString detailDeleteMessage(bool signedIn);
    // "brivane-interview-<date>.json"; separators, control characters and a leading dot of
    // the date become "-", so the proposal never names another folder or a hidden file.
    [[nodiscard]] static QString proposedExportName(const QString &interviewedOn);
    // "You · 01:05" or "Interviewer · 01:05".
    [[nodiscard]] static QString transcriptHeading(const Transcript &segment);
    [[nodiscard]] static QString promptHeading(const PromptEntry &prompt);
    [[nodiscard]] static QString bulletLine(const QString &bullet);
};

} // namespace brivane

/*
 * Derives what the history list and detail show from the replica and its records, as static
 * functions with no shared state. The search match feeds visible, the review lookup feeds
 * reviewLine and overviewStatus, and the remaining functions build card lines, confirmation texts
 * and the proposed export file name.
 */
#include "app/history/HistoryText.h"

#include "core/model/TimeLabel.h"

#include <algorithm>

namespace brivane {

namespace {

// Normalizing to form C first makes a precomposed accented letter equal to its base letter plus
// combining mark; case folding then makes upper and lower case compare alike. Nothing strips
// accents, so "é" never matches "e".
QString folded(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}

} // namespace

bool HistoryText::titleMatches(const QString &title, const QString &query)
{
    // An empty query matches every title; otherwise it is a substring test on the folded forms, so
    // "INTER" matches "Mock interview".
    return query.isEmpty() || folded(title).contains(folded(query));
}

QList<SyncedInterview> HistoryText::visible(const AccountReplica &replica, const QString &query)
{
    QList<SyncedInterview> kept;
    for (const SyncedInterview &entry : replica.interviews) {
        if (!entry.pendingDelete && titleMatches(entry.record.title, query))
            kept.append(entry);
    }
    // Dates are compared as text, in descending order, so the order is newest first only for date
    // texts that sort lexically. stable_sort keeps the replica's order among equal texts.
    std::ranges::stable_sort(kept, [](const SyncedInterview &a, const SyncedInterview &b) {
        return a.record.interviewed_on > b.record.interviewed_on;
    });
    return kept;
}

std::optional<ReviewState> HistoryText::review(const AccountReplica &replica, const QUuid &id)
{
    // Both a replica with no review list and a list without this session give nullopt; find_if
    // returns the first matching state.
    if (!replica.reviews)
        return std::nullopt;
    const auto found
        = std::ranges::find_if(*replica.reviews, [&](const ReviewState &state) { return state.session_id == id; });
    if (found == replica.reviews->end())
        return std::nullopt;
    return *found;
}

QString HistoryText::details(const CloudInterview &record)
{
    QStringList parts;
    // Empty fields are skipped, so a record with a date and a role but no company gives "date ·
    // role", with no doubled separator.
    for (const QString &part : {record.interviewed_on, record.company, record.role}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" · "));
}

QString HistoryText::reviewLine(const AccountReplica &replica, const QUuid &id)
{
    const auto state = review(replica, id);
    return state ? state->label() : noReview;
}

QString HistoryText::counts(const SyncedInterview &entry, bool signedIn)
{
    // A signed-out user always sees "Local", whatever uploaded holds; only when signed in does
    // uploaded choose between the other two words.
    const QString sync = !signedIn ? QStringLiteral("Local")
        : entry.uploaded           ? QStringLiteral("Synced")
                                   : QStringLiteral("Waiting to sync");
    return QStringLiteral("%1 transcript entries · %2 AI prompts · %3")
        .arg(entry.record.content.conversation.size())
        .arg(entry.record.content.prompts.size())
        .arg(sync);
}

QString HistoryText::deleteMessage(const QString &title, bool signedIn)
{
    QString message = QStringLiteral("Delete ‘") + title
        + QStringLiteral("’ and its transcript, AI prompts and analysis? This cannot be undone. Exported files are "
                         "unaffected.");
    if (signedIn)
        message += QStringLiteral(" The deletion syncs to your account on this computer and web.");
    return message;
}

QString HistoryText::overviewStatus(const AccountReplica &replica, const QUuid &id)
{
    const auto state = review(replica, id);
    return state ? state->label() : noOverviewReview;
}

QString HistoryText::detailDeleteMessage(bool signedIn)
{
    return signedIn ? deleteSyncedMessage : deleteLocalMessage;
}

QString HistoryText::proposedExportName(const QString &interviewedOn)
{
    QString date = interviewedOn;
    // Replacement is in place and keeps the length: "a/b" gives "a-b" and ".x" gives "-x". Only a
    // dot at index 0 is replaced, so "..x" gives "-.x".
    for (qsizetype i = 0; i < date.size(); ++i) {
        const QChar c = date.at(i);
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || (i == 0 && c == u'.'))
            date[i] = u'-';
    }
    return QStringLiteral("brivane-interview-") + date + QStringLiteral(".json");
}

QString HistoryText::transcriptHeading(const Transcript &segment)
{
    // Any speaker other than the candidate is labelled "Interviewer".
    const QString who = segment.speaker == Speaker::candidate ? QStringLiteral("You") : QStringLiteral("Interviewer");
    return who + QStringLiteral(" · ") + timeLabel(segment.time);
}

QString HistoryText::promptHeading(const PromptEntry &prompt)
{
    return prompt.title + QStringLiteral(" · ") + timeLabel(prompt.time);
}

QString HistoryText::bulletLine(const QString &bullet)
{
    return QStringLiteral("• ") + bullet;
}

} // namespace brivane

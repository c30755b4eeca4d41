/*
 * Turns review states and report data into the text shown on the session review screens. The
 * functions that take an optional ReviewState compare its state text, and a missing state reads as
 * an empty string, so it falls through to each function's default. reviewStateFor and
 * reviewReportFor choose which state and which report apply. The remaining functions format single
 * lines from counts, scores, times and labels joined by middle dots.
 */
#include "app/review/SessionReviewText.h"

#include "core/foundation/NumberText.h"
#include "core/model/TimeLabel.h"

namespace brivane {

namespace {

// No comparison here tests for the empty string, so a missing state matches no named state.
QString stateOf(const std::optional<ReviewState> &state)
{
    return state ? state->state : QString();
}

// Converts milliseconds to seconds with two decimals and an "s" suffix; for example, 1234 gives
// "1.23s". Returns the caller's missing text when there is no value.
QString seconds(const std::optional<double> &ms, const QString &missing)
{
    return ms ? fixedText(*ms / 1000.0, 2) + u's' : missing;
}

} // namespace

const std::array<ReviewSection, 3> &reviewSections()
{
    // This is built once on first use and shared by every caller. The keys are the stage values
    // tested elsewhere, such as "strategy".
    static const std::array<ReviewSection, 3> sections{{
        {QStringLiteral("answers"), QStringLiteral("Your answers")},
        {QStringLiteral("assistant"), QStringLiteral("brivane quality")},
        {QStringLiteral("strategy"), QStringLiteral("Search & thinking strategy")},
    }};
    return sections;
}

// A linear scan in which the first entry for the session wins if there are duplicates. Returns
// nothing when the reviews are not yet known or none match.
std::optional<ReviewState> reviewStateFor(const std::optional<QList<ReviewState>> &reviews, const QUuid &session)
{
    if (!reviews)
        return std::nullopt;
    for (const ReviewState &state : *reviews) {
        if (state.session_id == session)
            return state;
    }
    return std::nullopt;
}

std::optional<SessionReview> reviewReportFor(const std::optional<ReviewState> &state,
    const std::optional<SessionReview> &stored)
{
    // A result carried by the live state takes precedence over the stored report, even if a stored
    // report exists.
    if (state && state->result)
        return state->result;
    return stored;
}

QString reviewLoadKey(const std::optional<ReviewState> &state)
{
    // Changes whenever the state or the completed count changes; "running" with 2 completed gives
    // "running-2", and a missing state gives "-0".
    return stateOf(state) + u'-' + QString::number(state ? state->completed : 0);
}

bool reviewMarksRead(const std::optional<ReviewState> &state)
{
    const QString value = stateOf(state);
    // Only a finished cloud review or a local-only review counts as read.
    return value == u"ready" || value == u"local";
}

QString reviewStatusLine(const std::optional<ReviewState> &state)
{
    return state ? state->label() : QStringLiteral("Report pending upload, or unavailable for this older session.");
}

QString reviewProgressNote(const std::optional<ReviewState> &state)
{
    const QString value = stateOf(state);
    if (value == u"uploading")
        return QStringLiteral(
            "Keep brivane open until upload completes. If you close it earlier, upload resumes when you return.");
    if (value == u"queued" || value == u"running")
        return QStringLiteral("Evidence uploaded. Your review continues in the cloud; you can close brivane.");
    // Other states, including a missing one, get no note.
    return {};
}

bool reviewStopped(const std::optional<ReviewState> &state)
{
    const QString value = stateOf(state);
    return value == u"failed" || value == u"unknown";
}

QString reviewStoppedLine(const ReviewState &state)
{
    // A missing error code is shown as "unknown".
    return QStringLiteral("The review stopped (") + state.error_code.value_or(QStringLiteral("unknown"))
        + QStringLiteral("). Completed sections are preserved.");
}

QString reviewRequestsLine(const ReviewRequestMetrics &metrics)
{
    return QString::number(metrics.model_requests) + QStringLiteral(" model requests \u00b7 ")
        + QString::number(metrics.successful_responses) + QStringLiteral(" responses \u00b7 ")
        + QString::number(metrics.failed_responses) + QStringLiteral(" failures \u00b7 ")
        + QString::number(metrics.unresolved_requests) + QStringLiteral(" unresolved");
}

QString reviewQuickWaitLine(const LatencySummary &waits)
{
    // P50 and P95 use different texts when missing. For example, 12 samples with only p50Ms 1234
    // gives "Quick prompt wait · 12 samples · P50 1.23s · P95 Insufficient samples".
    return QStringLiteral("Quick prompt wait \u00b7 ") + QString::number(waits.count) + QStringLiteral(" samples \u00b7 P50 ")
        + seconds(waits.p50Ms, QStringLiteral("Unavailable")) + QStringLiteral(" \u00b7 P95 ")
        + seconds(waits.p95Ms, QStringLiteral("Insufficient samples"));
}

QString reviewScoringNote(const std::optional<ReviewState> &state)
{
    if (stateOf(state) == u"local")
        return QStringLiteral("Local statistics only. AI scoring is not enabled; detailed evidence has not been uploaded.");
    return QStringLiteral("AI review \u00b7 1\u20135 per dimension \u00b7 Not a hiring prediction. Scores reflect recorded "
                          "evidence, not your overall ability.");
}

QString reviewSectionPlaceholder(const QString &stage, const std::optional<ReviewState> &state)
{
    // The strategy stage is tested before the state, so it gets its own text whatever the state
    // is.
    if (stage == u"strategy")
        return QStringLiteral("A strategy summary is not available yet. Older reports are preserved without "
                              "automatically rerunning AI review.");
    const QString value = stateOf(state);
    if (value == u"local")
        return QStringLiteral("AI review has not run.");
    if (value == u"ready")
        return QStringLiteral("No assessable evidence was recorded.");
    // Covers a missing state and states such as "running" or "failed".
    return QStringLiteral("This section has not been reviewed yet.");
}

QString reviewPartTitle(const ReviewPart &part)
{
    // Strategy parts have no time range, so they get a fixed title.
    if (part.stage == u"strategy")
        return QStringLiteral("Strategy findings");
    return timeLabel(part.start) + QStringLiteral("\u2013") + timeLabel(part.end) + QStringLiteral(" \u00b7 ")
        + part.assessment.summary;
}

QString reviewPartModelLine(const ReviewPart &part)
{
    return part.model + QStringLiteral(" \u00b7 ") + part.effort.value_or(QStringLiteral("not recorded"));
}

QString reviewFindingDetail(const QString &stage, const ReviewFinding &finding)
{
    if (stage == u"strategy")
        return QStringLiteral("Session-level assessment \u00b7 Evidence confidence: ") + finding.confidence;
    // A score of 4 gives "<dimension> · 4/5 · Evidence confidence: <confidence>"; a missing score
    // reads "Not assessable".
    const QString score
        = finding.score ? QString::number(*finding.score) + QStringLiteral("/5") : QStringLiteral("Not assessable");
    return finding.dimension + QStringLiteral(" \u00b7 ") + score + QStringLiteral(" \u00b7 Evidence confidence: ")
        + finding.confidence;
}

QString reviewSuggestionLine(const ReviewFinding &finding)
{
    // Returns an empty string when there is no suggestion, so the caller can test for empty.
    return finding.suggestion.isEmpty() ? QString() : QStringLiteral("Next step: ") + finding.suggestion;
}

QString reviewEvidenceTitle(const ReviewFinding &finding)
{
    // The count is the number of evidence items on the finding; three items give "Evidence (3)".
    return QStringLiteral("Evidence (") + QString::number(finding.evidence.size()) + u')';
}

QString reviewEventLabel(const QString &eventId)
{
    return QStringLiteral("Event ") + eventId;
}

QString reviewCoverageLine(const ReviewCoverage &coverage)
{
    // All three counts are taken from the coverage as recorded and are not recomputed or checked
    // against each other.
    return QString::number(coverage.recorded_events) + QStringLiteral(" recorded events \u00b7 ")
        + QString::number(coverage.reviewed_events) + QStringLiteral(" included in review units \u00b7 ")
        + QString::number(coverage.dropped_events) + QStringLiteral(" missing events");
}

QString reviewRubricLine(const QString &rubricVersion)
{
    return QStringLiteral("Rubric: ") + rubricVersion;
}

} // namespace brivane

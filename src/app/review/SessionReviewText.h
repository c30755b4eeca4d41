#pragma once

#include "core/journal/ReviewState.h"
#include "core/journal/SessionReview.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace brivane {

// One of the three fixed sections of a review report.
struct ReviewSection {
    QString stage;
    QString title;
};

// "answers", "assistant", "strategy", in this order; parts of any other stage are never shown.
[[nodiscard]] const std::array<ReviewSection, 3> &reviewSections();

// The first state of the session in `reviews`.
[[nodiscard]] std::optional<ReviewState> reviewStateFor(const std::optional<QList<ReviewState>> &reviews,
    const QUuid &session);
// The state's result, else the report stored with the conversation.
[[nodiscard]] std::optional<SessionReview> reviewReportFor(const std::optional<ReviewState> &state,
    const std::optional<SessionReview> &stored);

// The key whose change reloads the review: state + "-" + completed ("-0" without a state).
[[nodiscard]] QString reviewLoadKey(const std::optional<ReviewState> &state);
// A ready or local report is marked read when shown.
[[nodiscard]] bool reviewMarksRead(const std::optional<ReviewState> &state);

// Texts of the review page, each exactly as the rows show them.
[[nodiscard]] QString reviewStatusLine(const std::optional<ReviewState> &state);
// The uploading or evidence-uploaded note; empty when the status has none.
[[nodiscard]] QString reviewProgressNote(const std::optional<ReviewState> &state);
// Whether the stopped line and the retry button show.
[[nodiscard]] bool reviewStopped(const std::optional<ReviewState> &state);
[[nodiscard]] QString reviewStoppedLine(const ReviewState &state);
[[nodiscard]] QString reviewRequestsLine(const ReviewRequestMetrics &metrics);
[[nodiscard]] QString reviewQuickWaitLine(const LatencySummary &waits);
[[nodiscard]] QString reviewScoringNote(const std::optional<ReviewState> &state);
[[nodiscard]] QString reviewSectionPlaceholder(const QString &stage, const std::optional<ReviewState> &state);
[[nodiscard]] QString reviewPartTitle(const ReviewPart &part);
[[nodiscard]] QString reviewPartModelLine(const ReviewPart &part);
[[nodiscard]] QString reviewFindingDetail(const QString &stage, const ReviewFinding &finding);
[[nodiscard]] QString reviewSuggestionLine(const ReviewFinding &finding); // empty: no row
[[nodiscard]] QString reviewEvidenceTitle(const ReviewFinding &finding);
[[nodiscard]] QString reviewEventLabel(const QString &eventId);
[[nodiscard]] QString reviewCoverageLine(const ReviewCoverage &coverage);
[[nodiscard]] QString reviewRubricLine(const QString &rubricVersion);

} // namespace brivane

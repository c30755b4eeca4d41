#pragma once

#include "core/foundation/Json.h"
#include "core/insights/LatencySummary.h"
#include "core/journal/ReviewEvent.h"
#include "core/journal/ReviewEvidence.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace brivane {

// Counts of the session's model requests and the quick-prompt waits.
struct ReviewRequestMetrics {
    qint64 model_requests = 0;
    qint64 successful_responses = 0;
    qint64 failed_responses = 0;
    qint64 unresolved_requests = 0;
    LatencySummary quick_waits;

    bool operator==(const ReviewRequestMetrics &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ReviewRequestMetrics> fromJson(const QJsonValue &value);
};

// How much of the journal a report covers and what it cannot say.
struct ReviewCoverage {
    qint64 recorded_events = 0;
    qint64 reviewed_events = 0;
    qint64 dropped_events = 0;
    bool interrupted = false;
    QStringList limitations;

    bool operator==(const ReviewCoverage &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ReviewCoverage> fromJson(const QJsonValue &value);
};

// Model tokens spent on one reviewed unit; the object may be empty.
struct ReviewUsage {
    std::optional<qint64> input;
    std::optional<qint64> output;

    bool operator==(const ReviewUsage &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ReviewUsage> fromJson(const QJsonValue &value);
};

struct ReviewFinding {
    QString title;
    QString dimension;
    std::optional<qint64> score; // the service scores 1…5; not range-checked
    QString confidence;
    QString assessment;
    QString suggestion;
    QList<ReviewEvidence> evidence;

    bool operator==(const ReviewFinding &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ReviewFinding> fromJson(const QJsonValue &value);
};

struct ReviewAssessment {
    QString summary;
    QList<ReviewFinding> findings;
    QStringList limitations;

    bool operator==(const ReviewAssessment &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ReviewAssessment> fromJson(const QJsonValue &value);
};

// One reviewed unit of the conversation.
struct ReviewPart {
    ReviewUsage usage;
    QString stage;
    qint64 index = 0;
    double start = 0; // seconds
    double end = 0; // seconds
    ReviewAssessment assessment;
    QString model;
    std::optional<QString> effort;
    double elapsed_ms = 0;

    bool operator==(const ReviewPart &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<ReviewPart> fromJson(const QJsonValue &value);
};

// The review report of one recorded conversation: made by the review service, or built
// here from the journal's events as a statistics-only report.
struct SessionReview {
    std::optional<ReviewRequestMetrics> request_metrics;
    qint64 schema_version = 1;
    QString rubric_version;
    QList<ReviewPart> parts;
    ReviewCoverage coverage;
    QString created_at; // never parsed

    // Counts the model requests and measures the quick-prompt waits of a journal, on
    // this machine and without the review service; scores nothing. `now` stamps it.
    [[nodiscard]] static SessionReview local(const QList<ReviewEvent> &events, qint64 dropped, bool interrupted,
        const QDateTime &now = QDateTime::currentDateTimeUtc());

    bool operator==(const SessionReview &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<SessionReview> fromJson(const QJsonValue &value);
};

} // namespace brivane

#pragma once

#include "core/modelservice/ContextWorkload.h"

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace brivane {

// One observation of a model client: a request leaving, its reply arriving, or its
// failure. The request and its reply or failure share `id`. Bodies are already safe when
// the event is built: image bytes replaced and the access token masked with redact().
struct ModelTraceEvent {
    enum class Phase { request, response, failure };

    QUuid id;
    std::optional<QUuid> groupID;
    ContextWorkload workload = ContextWorkload::generate;
    // Below the responses route: empty for a response, "/input_tokens" for a count.
    QString path;
    Phase phase = Phase::request;
    // Request payload, reply body, or the failure's description.
    QString body;
    // The HTTP status of a reply; absent for requests and failures.
    std::optional<qint64> statusCode;
    // Seconds since the request started.
    std::optional<double> elapsed;

    // Replaces every occurrence of `secret` by "[REDACTED]": as written, and in its
    // JSON-escaped forms with and without "\/" for "/". An empty secret changes nothing.
    [[nodiscard]] static QString redact(const QString &text, const QString &secret);

    bool operator==(const ModelTraceEvent &) const = default;
};

// The case name: "request", "response", "failure".
[[nodiscard]] QString rawValue(ModelTraceEvent::Phase phase);
[[nodiscard]] std::optional<ModelTraceEvent::Phase> modelTracePhaseFromRaw(QStringView raw);

} // namespace brivane

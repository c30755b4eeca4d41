#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace brivane {

// One row of the debug trace: a model request with its reply, or one decision record.
struct DebugTraceEntry {
    QUuid id;
    QDateTime time;
    std::optional<QUuid> groupID;
    QString title;
    QString status;
    QString detail;
    std::optional<QString> request;
    std::optional<QString> response;
    std::optional<QString> requestPath;
    std::optional<double> elapsed;
    qint64 repeats = 1;
    std::optional<QString> coalescingKey;

    // A request that creates a model response (not a token count, not a decision record).
    [[nodiscard]] bool isModelPrompt() const { return request.has_value() && requestPath && requestPath->isEmpty(); }

    bool operator==(const DebugTraceEntry &) const = default;
};

} // namespace brivane

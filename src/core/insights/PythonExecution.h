#pragma once

#include "core/foundation/Json.h"
#include "core/insights/PythonRequest.h"

#include <QList>
#include <QString>

namespace brivane {

// One execution call of the cloud sandbox, as the service reports it.
struct PythonToolCall {
    QString id;
    QString status;
    QString code;
    QString logs;
    bool matchesSnapshot = false;
    bool truncated = false;

    bool operator==(const PythonToolCall &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<PythonToolCall> fromJson(const QJsonValue &value);
};

// The service's record of one cloud Python test. Every key is required.
struct PythonExecution {
    QString language;
    QString code;
    QString codeHash;
    QString checks;
    QString status;
    QString limitation;
    QList<PythonToolCall> calls;

    // The record belongs to exactly this request: language "python", the same code and
    // checks, the lower-case SHA-256 of that code, and at most one call.
    [[nodiscard]] bool matches(const PythonRequest &request) const;

    bool operator==(const PythonExecution &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<PythonExecution> fromJson(const QJsonValue &value);
};

} // namespace brivane

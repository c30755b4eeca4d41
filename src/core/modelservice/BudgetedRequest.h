#pragma once

#include "core/capture/ScreenImage.h"
#include "core/context/ContextEnvelope.h"
#include "core/modelservice/ContextWorkload.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace brivane {

// One structured model call through BudgetedResponsesClient::request: what to ask, the
// context to fit into the workload's budget, and the JSON schema the answer must follow.
struct BudgetedRequest {
    QString accessToken;
    QString model;
    QString instructions;
    ContextEnvelope envelope;
    ContextWorkload workload = ContextWorkload::interpret;
    QString name; // the schema's name
    QJsonObject schema;
    qint64 maxTokens = 0;
    std::optional<QString> effort; // the model's default when absent
    // Ties the trace events of one user action together.
    std::optional<QUuid> traceGroupID;
    // A screen crop sent beside the context; charged as a fixed token reserve.
    std::optional<ScreenImage> image;
};

} // namespace brivane

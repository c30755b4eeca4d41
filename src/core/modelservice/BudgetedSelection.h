#pragma once

#include "core/context/ContextEnvelope.h"
#include "core/foundation/Json.h"
#include "core/modelservice/BudgetedRequest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace brivane {

// One cut of a request's context as the payload it would send, with the local estimates
// of its input tokens. Pure.
struct BudgetedSelection {
    QJsonObject payload; // without the response-only members
    QByteArray body; // the payload's JSON text, as sent for an exact count
    QString digest; // of `body`: equal digests are the same selection
    QSet<QString> knowledgeIDs; // of the sections the cut kept
    // Estimated tokens of the payload with the image left out and its reserve added.
    qint64 localEstimate = 0;
    // The byte-based upper bound of the same, the input assumed without an exact count.
    qint64 byteAllowance = 0;

    [[nodiscard]] static JsonResult<BudgetedSelection> make(
        const BudgetedRequest &request, const ContextRendering &rendering, const QString &effort);
};

} // namespace brivane

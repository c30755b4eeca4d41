#pragma once

#include "core/context/ContextEnvelope.h"
#include "core/foundation/Json.h"
#include "core/modelservice/BudgetedRequest.h"
#include "core/modelservice/RequestBudget.h"

#include <QByteArray>
#include <QFuture>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace brivane {

// One cut of a request's context, written as the bytes the client posts, with the local
// estimates of its input tokens. The context is escaped once, straight into the body, in
// the form QJsonDocument would write. Pure: the client makes it on a worker thread.
struct BudgetedSelection {
    struct Options {
        // The model's estimate correction and whether an earlier cut did not fit: with the
        // estimates they decide whether the cut is counted exactly.
        double calibration = 1;
        bool reduced = false;
        // Trace texts are written, with the secret masked, only for a listener.
        bool traced = false;
        QString secret;
    };

    QByteArray body; // the response call as posted
    QString trace; // its payload as trace text, when traced
    // Whether the service is asked for an exact count first; then the count call as
    // posted, the digest of its payload (the count's cache key) and its trace text.
    bool counted = false;
    QByteArray countBody;
    QString countDigest;
    QString countTrace;
    QSet<QString> knowledgeIDs; // of the sections the cut kept
    // Estimated tokens of the payload with the image left out and its reserve added.
    qint64 localEstimate = 0;
    // The byte-based upper bound of the same, the input assumed without an exact count.
    qint64 byteAllowance = 0;

    using Targets = std::array<std::optional<qint64>, RequestBudget::selectionCount>;
    struct Attempt;

    // The render targets tried in order for this request.
    [[nodiscard]] static Targets targets(const BudgetedRequest &request);
    [[nodiscard]] static JsonResult<BudgetedSelection> make(
        const BudgetedRequest &request, std::optional<qint64> target, const QString &effort, const Options &options);
    // The selection of try `index` (from 0) made on a worker thread from copies; the first
    // try works out the targets, later ones pass them back in.
    [[nodiscard]] static QFuture<Attempt> attempt(
        BudgetedRequest request, Targets targets, qsizetype index, QString effort, Options options);
};

// The targets as worked out (or passed in) and the selection of one try.
struct BudgetedSelection::Attempt {
    Targets targets;
    JsonResult<BudgetedSelection> selection;
};

} // namespace brivane

#pragma once

#include "app/account/AppError.h"
#include "app/prompting/GeneratedHint.h"
#include "app/prompting/HintSnapshot.h"
#include "app/prompting/Interpretation.h"
#include "app/prompting/PersonalTurn.h"
#include "core/async/CancelToken.h"
#include "core/context/CompactionBatch.h"
#include "core/context/ContextEnvelope.h"
#include "core/context/SummaryDraft.h"
#include "core/knowledge/SharedKnowledgeHit.h"
#include "core/modelservice/BudgetedResponsesClient.h"
#include "core/modelservice/BudgetedResult.h"
#include "core/modelservice/ContextWorkload.h"
#include "core/modelservice/ModelRequestError.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <expected>
#include <functional>
#include <optional>

namespace brivane {

// What answer generation can end with: a transport failure passed through unchanged, or
// an empty answer where one was required, twice.
using GenerateError
    = AnyError<Cancelled, DeadlineError, ModelServiceFailure, ContextFailure, JsonError, NetworkError, AppError>;

// The model-service front of the prompt pipeline: routing, the single personal turn,
// answer generation, history compaction and the connection check, each one structured
// request through the transport. Holds no state of its own beyond the transport; every
// call is independent. Main thread only.
class ModelClient : public QObject
{
    Q_OBJECT

public:
    // Answers are given this much room before the reasoning reserve of the effort.
    static constexpr qint64 personalTurnVisibleTokens = 1800;
    // Budget of the shared-knowledge blocks an answer may carry.
    static constexpr qint64 sharedSectionTokens = 3000;

    // Over a transport on the configured service.
    explicit ModelClient(QObject *parent = nullptr);
    explicit ModelClient(BudgetedResponsesClient::Options options, QObject *parent = nullptr);

    // The session reaches it for the rate-limit delay, its cache reset and its callbacks.
    [[nodiscard]] BudgetedResponsesClient *transport() const { return m_transport; }

    // Every call takes `isCurrent`, whether its caller still wants the answer: it is asked
    // after every wait and right before each request, and a call that is no longer current
    // sends nothing more and ends cancelled. None means always current.

    // The router's decision about the snapshot's moment. A context that does not fit the
    // routing budget gives the fixed review decision instead of failing.
    [[nodiscard]] QCoro::Task<std::expected<Interpretation, ModelRequestError>> interpret(HintSnapshot snapshot,
        QString accessToken, std::optional<QUuid> traceGroupID, CancelToken cancel = {},
        std::function<bool()> isCurrent = {});

    // Classification and, when useful, the answer in one call, for screen-free personal
    // conversations.
    [[nodiscard]] QCoro::Task<std::expected<BudgetedResult<PersonalTurn>, ModelRequestError>> personalTurn(
        HintSnapshot snapshot, QString accessToken, std::optional<QUuid> traceGroupID, CancelToken cancel = {},
        std::function<bool()> isCurrent = {});

    // The short answer to `interpretation`. `prepared` is an envelope already built for
    // this snapshot. An empty answer where one is required is asked for once more.
    [[nodiscard]] QCoro::Task<std::expected<BudgetedResult<GeneratedHint>, GenerateError>> generate(
        HintSnapshot snapshot, Interpretation interpretation, QString accessToken, std::optional<QUuid> traceGroupID,
        QList<SharedKnowledgeHit> shared, std::optional<ContextEnvelope> prepared, std::function<bool()> isCurrent,
        CancelToken cancel = {});

    // Verbatim extracts of an older batch of evidence; checking them is the caller's.
    [[nodiscard]] QCoro::Task<std::expected<SummaryDraft, ModelRequestError>> compact(CompactionBatch batch,
        QString accessToken, QString model, CancelToken cancel = {}, std::function<bool()> isCurrent = {});

    // A minimal request to `model`; the reply's status text as it came.
    [[nodiscard]] QCoro::Task<std::expected<QString, ModelRequestError>> verify(
        QString accessToken, QString model, CancelToken cancel = {}, std::function<bool()> isCurrent = {});

    // The context of the snapshot for a workload: the session's sections, the tracked
    // question, and the newest interviewer turn moved to the end. Built on a worker thread
    // from the snapshot, which the caller hands over as a copy.
    [[nodiscard]] static QCoro::Task<ContextEnvelope> build(HintSnapshot snapshot, ContextWorkload workload);
    // The same context, built on the calling thread; pure, so any thread may call it.
    [[nodiscard]] static ContextEnvelope compose(const HintSnapshot &snapshot, ContextWorkload workload);

private:
    BudgetedResponsesClient *m_transport;
};

} // namespace brivane

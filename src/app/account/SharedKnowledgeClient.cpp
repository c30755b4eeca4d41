/*
 * Runs shared-knowledge lookups. search() turns its arguments into a key and either joins the
 * flight already running for that key or starts resolve(). resolve() answers from the cache, or
 * sends through send() under the deadline of AsyncDeadline. send() builds the POST, caps the body
 * as it arrives and decodes it, and resolve() turns any failure into a lookup with no hits and a
 * detail line. clear() cancels the flights in m_pending, empties m_cache and changes m_epoch, and
 * resolve() drops any reply whose epoch no longer matches.
 */
#include "app/account/SharedKnowledgeClient.h"

#include "core/async/AsyncDeadline.h"
#include "core/foundation/NumberText.h"
#include "core/foundation/Uuid.h"
#include "core/network/HttpClient.h"
#include "core/network/ServiceUrl.h"
#include "core/policy/InterviewPolicySpec.h"

#include <QPointer>

#include <algorithm>

namespace brivane {

namespace {

// These detail texts are for lookups that end with no hits, either before any request or after a
// late reply.
const QString noAccountDetail = QStringLiteral("No usable account session · private retrieval continues");
const QString noTermsDetail = QStringLiteral("No search terms");
const QString discardedDetail = QStringLiteral("Discarded after cancellation or account change");

// Each part carries its length, so no two different argument lists make the same key
// (scopes "a" with policy "bc" and scope "ab" with policy "c" stay apart). The user comes
// first, the policy version last, so a new version never reuses an old result.
QString lookupKey(const std::optional<CloudCredential> &credential, const QString &query, const QString &context,
    QStringList scopes, const QString &policy, const QString &fingerprint)
{
    // Sorting only the copy makes scope order irrelevant to the key: ["b","a"] and ["a","b"] give
    // one key, while send() still passes the scopes in the order given.
    std::sort(scopes.begin(), scopes.end());
    QString key;
    // Each part is length, colon and text: part("ab") appends "2:ab", so a part may hold any
    // characters, colons included.
    const auto part = [&key](const QString &text) {
        key += QString::number(text.size());
        key += u':';
        key += text;
    };
    part(credential ? uuidUpper(credential->user.id) : QStringLiteral("guest"));
    part(query);
    part(context);
    // The scope count and a bar come before the scopes, so lists of different lengths cannot line
    // up with the parts that follow them.
    key += QString::number(scopes.size());
    key += u'|';
    for (const QString &scope : std::as_const(scopes))
        part(scope);
    part(policy);
    part(fingerprint);
    part(InterviewPolicySpec::version());
    return key;
}

qint64 wholeMilliseconds(SteadyClock::Duration elapsed)
{
    // duration_cast truncates toward zero: 1.9 ms gives 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

// The body as it arrives, kept only up to the size a reply may have.
struct ReceivedBody {
    QByteArray bytes;
    // This flag is set once the body passes the cap. The bytes are then dropped and all later
    // chunks are ignored.
    bool tooLarge = false;
};

} // namespace

SharedKnowledgeClient::SharedKnowledgeClient(QObject *parent)
    : SharedKnowledgeClient(Session {}, parent)
{ }

SharedKnowledgeClient::SharedKnowledgeClient(Session session, QObject *parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_epoch(newUuid())
{ }

SharedKnowledgeClient::~SharedKnowledgeClient()
{
    // Lookups still running end at once with no hits instead of waiting out their limit.
    for (const auto &flight : std::as_const(m_pending))
        flight->cancel.cancel();
}

QCoro::Task<SharedLookup> SharedKnowledgeClient::search(QString query, QString context,
    std::optional<CloudCredential> credential, QStringList scopes, QString policy, QString fingerprint)
{
    const QString key = lookupKey(credential, query, context, scopes, policy, fingerprint);
    // A lookup with this key is still running, so this call awaits the outcome that the running
    // flight sets when it finishes.
    if (const auto running = m_pending.constFind(key); running != m_pending.cend()) {
        const SharedResult<SharedLookup> joined = (*running)->outcome;
        co_return co_await joined;
    }

    // The flight is registered before resolve() starts, so an identical search made while this one
    // waits joins it.
    const auto flight = std::make_shared<Flight>();
    m_pending.insert(key, flight);
    // The object may be destroyed while resolve() is awaited; the guarded pointer tells whether it
    // still exists afterwards.
    const QPointer<SharedKnowledgeClient> self(this);
    auto resolving = resolve(key, std::move(query), std::move(context), std::move(credential), std::move(scopes),
        std::move(policy), flight->cancel);
    SharedLookup lookup = co_await std::move(resolving);
    // The outcome is set before the entry is removed, so every caller that joined receives this
    // same lookup.
    flight->outcome.set(lookup);
    // After a clear() the key may already name a newer lookup: leave that one alone.
    if (self && self->m_pending.value(key) == flight)
        self->m_pending.remove(key);
    co_return lookup;
}

void SharedKnowledgeClient::clear()
{
    for (const auto &flight : std::as_const(m_pending))
        flight->cancel.cancel();
    m_pending.clear();
    m_cache.clear();
    // A new epoch makes resolve() discard the replies of requests started before this call, even
    // when a cancel came too late to stop them.
    m_epoch = newUuid();
}

QCoro::Task<SharedLookup> SharedKnowledgeClient::resolve(QString key, QString query, QString context,
    std::optional<CloudCredential> credential, QStringList scopes, QString policy, CancelToken cancel)
{
    // A missing credential or an empty query ends at once, without touching the cache or the
    // network.
    if (!credential)
        co_return SharedLookup {{}, noAccountDetail};
    if (query.isEmpty())
        co_return SharedLookup {{}, noTermsDetail};

    const std::shared_ptr<SteadyClock> clock = m_session.clock;
    // The cache is consulted only after those checks, with the lookup key, at the clock's current
    // time.
    if (auto cached = m_cache.get(key, clock->now()))
        co_return SharedLookup {cached->hits, QStringLiteral("Cache hit · Query: ") + query + u'\n' + details(*cached)};

    // The epoch and a guarded self are captured before the await, so a clear() or a destruction
    // during the request can be detected afterwards.
    const QUuid epoch = m_epoch;
    const SteadyClock::Duration started = clock->now();
    const QPointer<SharedKnowledgeClient> self(this);
    // The lambda holds copies of the session and arguments, so send() does not depend on this
    // object. The worker token lets the deadline abort the request once timeLimitSeconds pass.
    auto sending = AsyncDeadline::run(
        timeLimitSeconds, timeLimitLabel, cancel,
        [session = m_session, token = credential->access_token, query, context, scopes, policy](
            CancelToken worker) { return send(session, token, query, context, scopes, policy, std::move(worker)); },
        clock);
    std::expected<SharedSearchResponse, Failure> reply = co_await std::move(sending);
    // The elapsed time is measured the same way for failures and successes, in whole milliseconds.
    const QString elapsed = QString::number(wholeMilliseconds(clock->now() - started));

    // On failure there are no hits, and the error description and elapsed time go into the detail.
    if (!reply) {
        co_return SharedLookup {{},
            QStringLiteral("Shared search unavailable: ") + reply.error().description() + QStringLiteral(" (") + elapsed
                + QStringLiteral(" ms). Private retrieval continues.")};
    }
    // A reply that arrives after cancellation, after destruction or after a clear() is neither
    // cached nor returned.
    if (cancel.isCancelled() || !self || self->m_epoch != epoch)
        co_return SharedLookup {{}, discardedDetail};

    self->m_cache.put(*reply, key, clock->now());
    // A reply without candidateCount reports 0 candidates.
    co_return SharedLookup {reply->hits,
        QStringLiteral("Query: ") + query + QStringLiteral("\nCandidates: ")
            + QString::number(reply->candidateCount.value_or(0)) + QStringLiteral(" · selected: ")
            + QString::number(reply->hits.size()) + QStringLiteral(" · ") + elapsed + QStringLiteral(" ms\n")
            + details(*reply)};
}

QCoro::Task<std::expected<SharedSearchResponse, SharedKnowledgeClient::Failure>> SharedKnowledgeClient::send(
    Session session, QString token, QString query, QString context, QStringList scopes, QString policy,
    CancelToken cancel)
{
    auto url = ServiceUrl::endpoint(session.serviceBaseUrl, endpointPath);
    // If the endpoint URL cannot be built, the call fails before any request is made.
    if (!url)
        co_return std::unexpected(Failure(url.error()));
    auto body = encodeJson(QJsonObject {
        {QStringLiteral("query"), query},
        {QStringLiteral("context"), context},
        {QStringLiteral("preferredScopes"), json::fromStrings(scopes)},
        {QStringLiteral("questionType"), policy},
    });
    if (!body)
        co_return std::unexpected(Failure(body.error()));

    HttpRequest request;
    request.url = *url;
    request.method = "POST";
    request.header("Authorization", "Bearer " + token.toUtf8());
    request.header("Content-Type", "application/json");
    request.body = std::move(*body);
    request.transferTimeout = requestTimeout;
    // Never hold more of a reply than a usable one can have.
    auto received = std::make_shared<ReceivedBody>();
    // This runs for each chunk. When a chunk would take the total past maxReplyBytes, the whole
    // body is dropped and tooLarge is set, so a body exactly at the cap is kept and one byte more
    // is refused.
    request.onBodyData = [received](QByteArrayView data) {
        if (received->tooLarge)
            return;
        if (received->bytes.size() + data.size() > SharedSearchResponse::maxReplyBytes) {
            received->tooLarge = true;
            received->bytes = QByteArray();
            return;
        }
        received->bytes.append(data);
    };

    auto sending = HttpClient::send(std::move(request), std::move(cancel));
    auto response = co_await std::move(sending);
    if (!response)
        co_return std::unexpected(Failure(response.error()));
    // Only exactly 200 carries a reply; 0 means the answer was not HTTP at all.
    if (response->statusCode != 200)
        co_return std::unexpected(Failure(CloudError::rejected(response->statusCode)));
    // An oversized reply with status 200 is still reported as rejected, with the code 200.
    if (received->tooLarge)
        co_return std::unexpected(Failure(CloudError::rejected(200)));

    auto parsed = parseJson(received->bytes);
    if (!parsed)
        co_return std::unexpected(Failure(parsed.error()));
    auto decoded = SharedSearchResponse::fromJson(*parsed);
    if (!decoded)
        co_return std::unexpected(Failure(decoded.error()));
    // A reply that decodes but is not acceptable is reported as rejected with 502.
    if (!decoded->isAcceptable())
        co_return std::unexpected(Failure(CloudError::rejected(502)));
    co_return std::move(*decoded);
}

// Each candidate becomes one line, and each hit becomes citation, score and body, with hits
// separated by a blank line. An absent candidate list gives an empty Candidates section.
QString SharedKnowledgeClient::details(const SharedSearchResponse &reply)
{
    QStringList candidates;
    for (const SharedCandidate &candidate : reply.candidates.value_or(QList<SharedCandidate>())) {
        candidates.append(candidate.id + QStringLiteral(" · ") + candidate.pack_title + QStringLiteral(" / ")
            + candidate.title + QStringLiteral(" · version ") + candidate.version_id + QStringLiteral(" · score ")
            + shortestDoubleText(candidate.score) + QStringLiteral(" · coverage ")
            + QString::number(candidate.coverage));
    }
    QStringList hits;
    for (const SharedKnowledgeHit &hit : reply.hits)
        hits.append(hit.citation() + QStringLiteral("\nScore: ") + shortestDoubleText(hit.score) + u'\n' + hit.body);
    return QStringLiteral("Candidates:\n") + candidates.join(u'\n') + QStringLiteral("\nSelected:\n")
        + hits.join(QStringLiteral("\n\n"));
}

} // namespace brivane

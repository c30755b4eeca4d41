// One budgeted preparation of a model request over a session memory at the compaction
// threshold: build the envelope, estimate it whole, then for each falling render target
// render it, build and serialise the payload, digest it and estimate its probe.

#include "core/context/ContextBuilder.h"
#include "core/context/SessionContextStore.h"
#include "core/foundation/Json.h"
#include "core/modelservice/ContextTokens.h"
#include "core/modelservice/RequestBudget.h"

#include "ProjectStories.h"

#include <benchmark/benchmark.h>

using namespace brivane;

namespace {

// fullStore keeps adding events while the store's raw estimate is below this. The loop checks
// before each insert, so the finished store ends at the threshold or past it by at most one event.
constexpr qint64 thresholdTokens = 24000;

// Builds the memory by cycling four event kinds in turn (interviewer question, candidate answer,
// screen text, AI reply). The number of events therefore depends on what estimatedRawTokens counts
// per event.
SessionContextStore fullStore()
{
    SessionContextStore store;
    // Questions rotate once per round of four events: i / 4 % 3 gives question 1 for i = 4 and
    // question 0 again for i = 12.
    const QStringList questions {
        QStringLiteral("How would you design a rate limiter for an API that serves 10k requests per second?"),
        QStringLiteral("What happens if the cache node fails in the middle of a write?"),
        QStringLiteral("Walk me through how you would shard the user table without downtime."),
    };
    const QString answer = QStringLiteral(
        "I would start with a token bucket per client kept in Redis, with a Lua script so the check and the decrement "
        "are atomic. If the limit must hold across regions I would accept a small overshoot rather than a global "
        "lock.");
    const QString screen = QStringLiteral(
        "class RateLimiter {\n  public:\n    bool allow(const std::string &client, int cost = 1);\n  private:\n"
        "    std::unordered_map<std::string, Bucket> buckets;\n};\n// TODO: must not block when Redis is down\n");
    int i = 0;
    // Re-estimated after every insert, so the loop stops on the first event that reaches the
    // threshold.
    while (store.estimatedRawTokens() < thresholdTokens) {
        // Events are spaced 7.5 seconds apart: i = 3 is at 22.5.
        const double time = i * 7.5;
        switch (i % 4) {
        case 0:
            // Every id carries i, so no two events share an id.
            store.upsert(ContextEvent {QStringLiteral("speech:q%1").arg(i), ContextEvent::Kind::interviewer, time,
                questions[i / 4 % questions.size()], true});
            break;
        case 1:
            store.upsert(
                ContextEvent {QStringLiteral("speech:a%1").arg(i), ContextEvent::Kind::candidate, time, answer, true});
            break;
        case 2:
            store.upsert(ContextEvent {
                QStringLiteral("screen:%1").arg(i), ContextEvent::Kind::screen, time, screen.repeated(3), true});
            break;
        default:
            store.upsert(ContextEvent {QStringLiteral("ai:%1").arg(i), ContextEvent::Kind::ai, time,
                QStringLiteral("Answer\nRate limiting\n") + answer, true});
            break;
        }
        ++i;
    }
    return store;
}

// Built once on the first call and reused after that, so later passes of prepare do not pay for
// the schema again.
const QJsonObject &schema()
{
    static const QJsonObject value {
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
            QJsonObject {{QStringLiteral("answer"), QJsonObject {{QStringLiteral("type"), QStringLiteral("string")}}}}},
        {QStringLiteral("required"), QJsonArray {QStringLiteral("answer")}},
        {QStringLiteral("additionalProperties"), false},
    };
    return value;
}

// Everything a request does locally before it decides what to send.
qint64 prepare(const ContextEnvelope &envelope, ContextWorkload workload)
{
    const QString instructions = QStringLiteral("Answer the interviewer's current question briefly.");
    const QString model = QStringLiteral("gpt-6-luna");
    // The whole, unbudgeted render plus the instructions. This total decides which targets
    // selectionTargets returns, and so how many passes the loop below makes.
    const qint64 first
        = ContextTokens::estimate(envelope.render(std::nullopt).text) + ContextTokens::estimate(instructions);
    qint64 checksum = 0;
    for (const std::optional<qint64> &target : RequestBudget::selectionTargets(workload, first)) {
        const ContextRendering rendering = envelope.render(target);
        const QJsonObject payload = RequestBudget::payload(model, instructions, rendering.text,
            QStringLiteral("answer"), schema(), RequestBudget::effectiveEffort(model, std::nullopt));
        // If encoding fails, the pass goes on with an empty body instead of stopping.
        const QByteArray body = encodeJson(payload).value_or(QByteArray());
        const QString digest = ContextTokens::digest(QByteArrayView(body));
        // Without an image the probe is the payload itself.
        checksum
            += ContextTokens::estimate(QString::fromUtf8(body)) + ContextTokens::allowance(body.size()) + digest.size();
    }
    // The sum of each pass's estimate, allowance and digest length. Returning it lets
    // DoNotOptimize keep every pass's work.
    return checksum;
}

// The store and knowledge are made once, outside the timing. Each iteration rebuilds the envelope,
// so ContextBuilder::build is timed together with prepare.
void fullPreparation(benchmark::State &state, ContextWorkload workload)
{
    const SessionContextStore store = fullStore();
    const QList<KnowledgeItem> knowledge = projectStories(3);
    const Settings settings;
    for (auto _ : state) {
        const ContextEnvelope envelope = ContextBuilder::build(
            store, settings, knowledge, QStringLiteral("rate limiter"), workload, false, std::nullopt);
        benchmark::DoNotOptimize(prepare(envelope, workload));
    }
    // Set after the loop to show how large the memory behind the timing was.
    state.counters["events"] = static_cast<double>(store.events().size());
    state.counters["rawTokens"] = static_cast<double>(store.estimatedRawTokens());
}

// Builds the envelope once, with no knowledge, so only rendering is timed.
void renderOnly(benchmark::State &state)
{
    const SessionContextStore store = fullStore();
    const ContextEnvelope envelope = ContextBuilder::build(
        store, Settings(), {}, QStringLiteral("rate limiter"), ContextWorkload::interpret, false, std::nullopt);
    for (auto _ : state) {
        // Four fixed targets per iteration, the last being 0.
        for (const qint64 target : {16000, 8000, 4000, 0})
            benchmark::DoNotOptimize(envelope.render(target));
    }
}

} // namespace

// The two captures differ only in the workload passed to build and to selectionTargets.
BENCHMARK_CAPTURE(fullPreparation, interpret, ContextWorkload::interpret)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fullPreparation, generate, ContextWorkload::generate)->Unit(benchmark::kMillisecond);
BENCHMARK(renderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

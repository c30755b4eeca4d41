// The local path of the prompt pipeline from one final transcript to the bytes of the
// answer request, without the debounce and without the network, with the builds on worker
// threads as in the application: intake into the transcript
// and the context memory, the local filter and admission, the request front's fingerprint
// and snapshot, the routing request's payload, the answer decision (policy, strategy,
// personal retrieval, shared-lookup keywords) and the answer request's payload. The memory
// holds 24k or 100k estimated tokens of conversation; the knowledge is a few large items.
// Besides wall time the benchmark reports, per request, the CPU time of the GUI thread and
// of the whole process (worker threads included).

#include "app/prompting/HintSnapshot.h"
#include "app/prompting/Interpretation.h"
#include "app/prompting/ModelClient.h"
#include "core/async/AwaitNamed.h"
#include "core/context/SessionContextStore.h"
#include "core/knowledge/SharedQuery.h"
#include "core/model/TextPolicy.h"
#include "core/model/TranscriptStore.h"
#include "core/modelservice/BudgetedSelection.h"
#include "core/modelservice/ContextTokens.h"
#include "core/modelservice/RequestBudget.h"
#include "core/policy/ModelInstructions.h"
#include "core/policy/ModelSchemas.h"
#include "core/policy/PersonalRetriever.h"
#include "core/policy/PreparationSelector.h"
#include "core/policy/PromptAdmission.h"
#include "core/policy/QuickPromptPolicy.h"

#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include "ProjectStories.h"

#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <ctime>

using namespace brivane;

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

const QString question = QStringLiteral("How would you design a rate limiter for an API that serves 10k requests per "
                                        "second, and what happens when the cache node fails?");

struct Conversation {
    TranscriptStore store;
    SessionContextStore context;
    PromptAdmission admission;
};

Conversation conversation(qint64 memoryTokens)
{
    Conversation c;
    const QString answer = QStringLiteral(
        "I would start with a token bucket per client kept in Redis, with a Lua script so the check and the decrement "
        "are atomic. If the limit must hold across regions I would accept a small overshoot rather than a global "
        "lock.");
    for (int i = 0; c.context.estimatedRawTokens() < memoryTokens; ++i) {
        const Transcript segment {QStringLiteral("seg-%1").arg(i), i % 2 ? Speaker::candidate : Speaker::interviewer,
            i % 2 ? answer : QStringLiteral("Question %1: how would you shard the user table without downtime?").arg(i),
            true, i * 7.5};
        c.store.upsert(segment);
        c.context.record(segment);
        (void)c.admission.receive(segment, i * 7.5);
    }
    return c;
}

Interpretation routed()
{
    const QJsonObject json {{"action", "answer"}, {"question", question}, {"reason", "complete"},
        {"invalidates_previous", false}, {"question_relation", "new"}, {"needs_deep", false}, {"needs_web", false},
        {"public_search_intent", QJsonValue::Null}, {"question_type", "system_design"}, {"answer_stage", "initial"},
        {"deep_need", "none"}, {"external_evidence_need", "none"}};
    return Interpretation::fromJson(json).value();
}

// The body the transport would send: the first cut of the envelope that fits the workload,
// each cut made on a worker as the client makes it.
QCoro::Task<qint64> requestBytes(BudgetedRequest request)
{
    const QString effort = RequestBudget::effectiveEffort(request.model, request.effort);
    BudgetedSelection::Targets targets {};
    qint64 bytes = 0;
    for (qsizetype index = 0; index < RequestBudget::selectionCount; ++index) {
        auto making = BudgetedSelection::attempt(request, targets, index, effort, {});
        BudgetedSelection::Attempt made = co_await making;
        targets = made.targets;
        const JsonResult<BudgetedSelection> &selection = made.selection;
        if (!selection)
            continue;
        bytes = selection->body.size();
        if (RequestBudget::fits(selection->localEstimate, request.workload, request.maxTokens, request.model))
            break;
    }
    co_return bytes;
}

void transcriptToAnswerRequest(benchmark::State &state)
{
    const Conversation base = conversation(state.range(0));
    const QList<KnowledgeItem> items = projectStories(4);
    Settings settings;
    settings.role = QStringLiteral("Backend Engineer");
    settings.jobDescription = QStringLiteral("Scale the payments platform");
    settings.interviewType = QStringLiteral("System design");
    const Interpretation interpretation = routed();
    qint64 bytes = 0;
    int n = 0;
    double guiCpu = 0;
    double totalCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Conversation c = base;
        const Transcript said {QStringLiteral("new-%1").arg(n++), Speaker::interviewer, question, true, 9000};
        state.ResumeTiming();
        const double guiStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double totalStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);

        // Intake and admission.
        c.store.upsert(said);
        const QList<Transcript> transcripts = c.store.items();
        c.context.record(said);
        benchmark::DoNotOptimize(TextPolicy::eligible(said.text, said.speaker));
        (void)c.admission.receive(said, 9000);
        benchmark::DoNotOptimize(c.admission.admit(9002, false, false, false));

        // The request front: fingerprint and snapshot.
        benchmark::DoNotOptimize(QuickPromptPolicy::inputFingerprint(transcripts, QString()));
        HintSnapshot snapshot;
        snapshot.context = c.context;
        snapshot.knowledge = items;
        snapshot.settings = settings;
        snapshot.trigger = QStringLiteral("Interviewer completed a turn");

        bytes = QCoro::waitFor([&]() -> QCoro::Task<qint64> {
            // The routing request.
            const ModelChoice choice = settings.quickChoice();
            auto buildingRouting = ModelClient::build(snapshot, ContextWorkload::interpret);
            ContextEnvelope routingContext = co_await awaitNamed(buildingRouting);
            const BudgetedRequest routing {.accessToken = QStringLiteral("token"),
                .model = QStringLiteral("gpt-6-luna"),
                .instructions = ModelInstructions::interpret(settings.language),
                .envelope = std::move(routingContext),
                .workload = ContextWorkload::interpret,
                .name = QStringLiteral("interview_event"),
                .schema = ModelSchemas::interpretation(),
                .maxTokens = 600,
                .effort = QStringLiteral("none"),
                .traceGroupID = std::nullopt,
                .image = std::nullopt};
            auto routingBytes = requestBytes(routing);
            benchmark::DoNotOptimize(co_await awaitNamed(routingBytes));

            // The answer decision: the policy here, the keywords, strategy and personal
            // material on a worker.
            const QuestionPolicy policy = QuestionPolicy::resolve(interpretation.question_type, interpretation.question,
                settings.interviewType, settings.role, interpretation.deep_need, interpretation.external_evidence_need,
                std::nullopt, interpretation.question_relation);
            auto choosing = QtConcurrent::run([&settings, &items, &interpretation, policy] {
                benchmark::DoNotOptimize(SharedQuery::keywords(interpretation.question));
                benchmark::DoNotOptimize(SharedQuery::keywords(settings.role + u' ' + settings.jobDescription));
                const SessionStrategy strategy = PreparationSelector::select(settings, items, {});
                return PersonalRetriever::retrieve(items, interpretation.question, policy, strategy, {});
            });
            snapshot.personal = co_await choosing;
            snapshot.policy = policy;
            snapshot.currentQuestion = interpretation.question;

            // The answer request.
            auto buildingAnswer = ModelClient::build(snapshot, ContextWorkload::generate);
            ContextEnvelope envelope = co_await awaitNamed(buildingAnswer);
            envelope.append(ContextSection {QStringLiteral("decision"),
                QStringLiteral(
                    "Interpretation (inference, verify against source evidence):\nDecision: answer\nReason: ")
                    + interpretation.reason + QStringLiteral("\nRequest: ") + interpretation.question,
                1, true, std::nullopt});
            const BudgetedRequest answer {.accessToken = QStringLiteral("token"),
                .model = choice.model,
                .instructions = ModelInstructions::generate(settings.language, policy, true),
                .envelope = std::move(envelope),
                .workload = ContextWorkload::generate,
                .name = QStringLiteral("interview_hint"),
                .schema = ModelSchemas::requiredHint(),
                .maxTokens = choice.outputBudget(policy.maxQuickTokens()),
                .effort = choice.effort,
                .traceGroupID = std::nullopt,
                .image = std::nullopt};
            auto answerBytes = requestBytes(answer);
            co_return co_await awaitNamed(answerBytes);
        }());
        benchmark::DoNotOptimize(bytes);
        guiCpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - guiStart;
        totalCpu += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - totalStart;
    }
    state.counters["guiCpuMs"] = benchmark::Counter(guiCpu * 1000, benchmark::Counter::kAvgIterations);
    state.counters["totalCpuMs"] = benchmark::Counter(totalCpu * 1000, benchmark::Counter::kAvgIterations);
    state.counters["memoryTokens"] = static_cast<double>(base.context.estimatedRawTokens());
    state.counters["answerBytes"] = static_cast<double>(bytes);
}

} // namespace

BENCHMARK(transcriptToAnswerRequest)->Arg(24000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return brivane::qtBenchmarkMain(argc, argv);
}

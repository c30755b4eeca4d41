// What a final line's model requests cost with the trace the live session keeps of them,
// at 24k and 100k estimated tokens of conversation memory, as CPU time per line (its
// routing and answer requests).
//
// tracedLineRequests: a new interviewer line, then the routing decision and the answer
// asked of the model client as the session asks them: the contexts built on worker
// threads, each request's cuts, its exact count near a limit and its post to a loopback
// model endpoint on a thread of its own. With the second argument 1 the client's transport
// carries a hook where the session installs its own, appending every request, response
// and failure to a live session journal as the session records them (masking, encoding
// and writing on the journal's thread); the line ends once the journal has written them.
// With 0 no hook is installed: the difference is what the trace costs. totalCpuMs is the
// whole process without the endpoint's thread (reported apart as peerCpuMs); of it,
// guiCpuMs is the thread the client runs on, workerCpuMs the worker threads and
// journalCpuMs the journal's thread (the kernel's account of them, read between lines).
//
// journalOfTracedLine: the journal alone, appending the traced bodies of one such line:
// the masking of every body, the encoding and the writing of each event.
//
// redactTracedLine: the masking alone, over the same bodies.

#include "app/journal/SessionJournal.h"
#include "app/prompting/HintSnapshot.h"
#include "app/prompting/Interpretation.h"
#include "app/prompting/ModelClient.h"
#include "app/session/SessionRecords.h"
#include "core/async/AwaitNamed.h"
#include "core/context/SessionContextStore.h"
#include "core/diagnostics/DiagnosticPrivacy.h"
#include "core/foundation/BuildConfig.h"
#include "core/foundation/Uuid.h"
#include "core/modelservice/BudgetedResponsesClient.h"
#include "core/policy/QuestionPolicy.h"
#include "core/sync/CloudInterview.h"

#include "support/AsyncTest.h"
#include "support/FakeHttpServer.h"
#include "support/FakeModelService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QCoroTask>

#include "PeerThread.h"
#include "ProjectStories.h"
#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

using namespace brivane;
using namespace std::chrono_literals;

namespace {

// An access token of the shape the account holds: what the trace masks in every body.
const QString accessToken = QStringLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJiZW5jaC11c2VyIiwiZXhwIjo5"
                                           "OTk5OTk5OTk5fQ.c2lnbmF0dXJlLW9mLXRoZS1iZW5jaC10b2tlbg");
const QString asked = QStringLiteral("How would you keep a payment ledger consistent when a region fails over, and "
                                     "how do you reconcile the writes made during the split?");
// Longer than any request takes here, however loaded the machine.
constexpr auto requestLimit = 120s;

// CPU seconds so far of this process's threads whose name starts with `name` (as the kernel
// keeps it, 15 characters at most), live or not.
double threadsCpuSeconds(const QString &name)
{
    const QByteArray prefix = name.toUtf8().left(15);
    double seconds = 0;
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + u'/' + task + QStringLiteral("/comm"));
        QFile schedstat(tasks + u'/' + task + QStringLiteral("/schedstat"));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith(prefix)
            || !schedstat.open(QIODevice::ReadOnly))
            continue;
        // The first field: nanoseconds on a CPU.
        seconds += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return seconds;
}

const QString journalThread = BuildConfig::domainPrefix() + QStringLiteral(".session-journal");
const QString workerThreads = QStringLiteral("Thread (pooled)");

// The conversation memory of a session that has run until `memoryTokens`: questions and
// answers, a change of topic every twenty turns.
SessionContextStore memory(qint64 memoryTokens)
{
    SessionContextStore context;
    const QString reply = QStringLiteral(
        "We wrote every ledger change to an append-only log first and applied it idempotently, keyed by the "
        "transfer id, so a replay after a failover could not post twice; a token bucket per merchant kept retries "
        "from flooding it.");
    for (int i = 0; context.estimatedRawTokens() < memoryTokens; ++i) {
        const bool interviewer = i % 2 == 0;
        QString text = reply;
        if (interviewer) {
            text = (i % 40 == 0 ? QStringLiteral("Next question. ") : QString())
                + QStringLiteral("Turn %1: what would you log, and where, to debug a stuck transfer?").arg(i);
        }
        context.record(Transcript {QStringLiteral("seg-%1").arg(i),
            interviewer ? Speaker::interviewer : Speaker::candidate, text, true, i * 7.5});
    }
    context.record(Transcript {QStringLiteral("asked"), Speaker::interviewer, asked, true, 1e6});
    return context;
}

test::FakeHttpReply completedWith(const QJsonObject &answer)
{
    return test::FakeModelService::answer(answer);
}

// The model endpoint: counts of about a token per four bytes, a routing decision to
// answer, a short card.
test::FakeHttpReply endpointReply(const test::RecordedRequest &request)
{
    const QByteArray &body = request.body;
    if (body.startsWith("{\"countOnly\":true"))
        return test::FakeHttpReply::json(200, QJsonObject {{"input_tokens", body.size() / 4}});
    if (body.contains("\"name\":\"interview_event\""))
        return completedWith(QJsonObject {{"action", "answer"}, {"question", asked}, {"reason", "complete"},
            {"invalidates_previous", false}, {"question_relation", "new"}, {"needs_deep", false}, {"needs_web", false},
            {"public_search_intent", QJsonValue::Null}, {"question_type", "system_design"}, {"answer_stage", "initial"},
            {"deep_need", "none"}, {"external_evidence_need", "none"}});
    return completedWith(QJsonObject {{"should_show", true}, {"title", "Log, then apply"},
        {"bullets", QJsonArray {"Append-only ledger log keyed by transfer id", "Idempotent apply on replay"}},
        {"body", "Say what is written first and how a replay stays exact."}, {"sources", QJsonArray {}},
        {"sections", QJsonValue::Null}});
}

// The loopback endpoint served on a thread of its own.
class EndpointThread
{
public:
    EndpointThread()
    {
        m_peer.onThread([this] {
            m_server = std::make_unique<test::FakeHttpServer>();
            m_server->setHandler("POST", QString::fromLatin1(BudgetedResponsesClient::endpointPath), &endpointReply);
            m_baseUrl = m_server->baseUrl();
        });
    }

    ~EndpointThread()
    {
        m_peer.onThread([this] { m_server.reset(); });
    }

    EndpointThread(const EndpointThread &) = delete;
    EndpointThread &operator=(const EndpointThread &) = delete;

    [[nodiscard]] const QString &baseUrl() const { return m_baseUrl; }
    [[nodiscard]] double cpuSeconds() const { return m_peer.cpuSeconds(); }

private:
    PeerThread m_peer;
    QString m_baseUrl;
    std::unique_ptr<test::FakeHttpServer> m_server;
};

// A session journal in a folder of its own, appended to as the live session appends
// model traffic.
class TraceJournal
{
public:
    TraceJournal()
    {
        CloudInterview record;
        record.id = QUuid::createUuid();
        record.title = QStringLiteral("Bench · Technical");
        m_journal = std::make_unique<SessionJournal>(QUuid::createUuid(), record, m_folder.path());
    }

    void append(const ModelTraceEvent &event)
    {
        m_journal->append(1.0, rawValue(event.phase), SessionRecords::traceTitle(event), event.body,
            uuidUpper(event.id), event.groupID ? std::optional<QString>(uuidUpper(*event.groupID)) : std::nullopt,
            event.elapsed ? std::optional<double>(*event.elapsed * 1000.0) : std::nullopt, event.statusCode,
            QUuid::createUuid());
    }

    // Waits until every event appended so before is written.
    SessionJournal::Counters written()
    {
        const auto counters = test::runTask(m_journal->counters(), requestLimit);
        if (!counters)
            throw std::runtime_error("the journal did not answer");
        return *counters;
    }

private:
    QTemporaryDir m_folder {QDir::tempPath() + QStringLiteral("/brivane-bench-journal-XXXXXX")};
    std::unique_ptr<SessionJournal> m_journal;
};

// The routing and the answer request of one line as the session makes them.
class LineRequests
{
public:
    LineRequests(qint64 memoryTokens, const QString &baseUrl)
    {
        m_snapshot.context = memory(memoryTokens);
        m_snapshot.knowledge = projectStories(4);
        m_snapshot.settings.role = QStringLiteral("Backend Engineer");
        m_snapshot.settings.jobDescription = QStringLiteral("Own the payments ledger");
        m_snapshot.settings.interviewType = QStringLiteral("System design");
        m_snapshot.trigger = QStringLiteral("Interviewer completed a turn");
        BudgetedResponsesClient::Options options;
        options.baseUrl = baseUrl;
        m_client = std::make_unique<ModelClient>(options);
    }

    // Where the session installs its hook.
    void trace(std::function<void(const ModelTraceEvent &)> hook) { m_client->transport()->onTrace = std::move(hook); }
    [[nodiscard]] qint64 memoryTokens() const { return m_snapshot.context.estimatedRawTokens(); }

    // A new line of the interviewer, then both requests through to the answer; false when
    // one failed. Each line's bodies are new, so their counts are never known before.
    bool run()
    {
        const int n = m_lines++;
        m_snapshot.context.record(Transcript {QStringLiteral("line-%1").arg(n), Speaker::interviewer,
            QStringLiteral("Follow-up %1: and when the reconciliation job itself fails?").arg(n), true, 1e6 + n});
        const auto done = test::runTask(both(), requestLimit);
        return done && *done;
    }

private:
    // The routing decision, then the answer, as the session asks the model client for them.
    QCoro::Task<bool> both()
    {
        auto routing = m_client->interpret(m_snapshot, accessToken, QUuid::createUuid());
        const auto decided = co_await awaitNamed(routing);
        if (!decided)
            co_return false;
        HintSnapshot snapshot = m_snapshot;
        snapshot.policy = QuestionPolicy::resolve(decided->question_type, decided->question,
            snapshot.settings.interviewType, snapshot.settings.role, decided->deep_need,
            decided->external_evidence_need, std::nullopt, decided->question_relation);
        snapshot.currentQuestion = decided->question;
        auto answering
            = m_client->generate(std::move(snapshot), *decided, accessToken, QUuid::createUuid(), {}, std::nullopt, {});
        co_return (co_await awaitNamed(answering)).has_value();
    }

    HintSnapshot m_snapshot;
    std::unique_ptr<ModelClient> m_client;
    int m_lines = 0;
};

void tracedLineRequests(benchmark::State &state)
{
    EndpointThread endpoint;
    LineRequests line(state.range(0), endpoint.baseUrl());
    TraceJournal journal;
    const bool traced = state.range(1) != 0;
    qint64 events = 0;
    qint64 bodyBytes = 0;
    if (traced) {
        line.trace([&](const ModelTraceEvent &event) {
            ++events;
            bodyBytes += event.body.size();
            journal.append(event);
        });
    }
    // The first line learns the counts and the calibration, as a session has long before.
    if (!line.run() || !line.run()) {
        state.SkipWithError("a request failed");
        return;
    }
    const qint64 eventsBefore = events;
    const qint64 bytesBefore = bodyBytes;
    double total = 0;
    double gui = 0;
    double peer = 0;
    double journalCpu = 0;
    double workers = 0;
    for (auto _ : state) {
        const double journalStart = threadsCpuSeconds(journalThread);
        const double workersStart = threadsCpuSeconds(workerThreads);
        const double guiStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double totalStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double peerStart = endpoint.cpuSeconds();
        if (!line.run()) {
            state.SkipWithError("a request failed");
            return;
        }
        (void)journal.written();
        gui += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - guiStart;
        const double peerCpu = endpoint.cpuSeconds() - peerStart;
        peer += peerCpu;
        total += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - totalStart - peerCpu;
        journalCpu += threadsCpuSeconds(journalThread) - journalStart;
        workers += threadsCpuSeconds(workerThreads) - workersStart;
    }
    const auto perLine = [](double value) { return benchmark::Counter(value, benchmark::Counter::kAvgIterations); };
    state.counters["totalCpuMs"] = perLine(total * 1000);
    state.counters["guiCpuMs"] = perLine(gui * 1000);
    state.counters["workerCpuMs"] = perLine(workers * 1000);
    state.counters["journalCpuMs"] = perLine(journalCpu * 1000);
    state.counters["peerCpuMs"] = perLine(peer * 1000);
    state.counters["tracedEvents"] = perLine(static_cast<double>(events - eventsBefore));
    state.counters["tracedKChars"] = perLine(static_cast<double>(bodyBytes - bytesBefore) / 1000);
    state.counters["memoryTokens"] = static_cast<double>(line.memoryTokens());
    const SessionJournal::Counters counters = journal.written();
    state.counters["journalDropped"] = static_cast<double>(counters.dropped);
}

// The trace events of one line after a line before it, as the client emits them.
QList<ModelTraceEvent> tracedLine(qint64 memoryTokens)
{
    EndpointThread endpoint;
    LineRequests line(memoryTokens, endpoint.baseUrl());
    QList<ModelTraceEvent> events;
    line.trace([&](const ModelTraceEvent &event) { events.append(event); });
    if (!line.run())
        throw std::runtime_error("a request failed");
    events.clear();
    if (!line.run())
        throw std::runtime_error("a request failed");
    return events;
}

void journalOfTracedLine(benchmark::State &state)
{
    const QList<ModelTraceEvent> events = tracedLine(state.range(0));
    auto journal = std::make_unique<TraceJournal>();
    double total = 0;
    for (auto _ : state) {
        const double start = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        for (const ModelTraceEvent &event : events)
            journal->append(event);
        const SessionJournal::Counters counters = journal->written();
        total += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - start;
        if (counters.dropped != 0) {
            state.SkipWithError("the journal dropped traced events");
            return;
        }
        // A new journal well before the file's limit, as a session's journal never fills.
        if (counters.bytes > SessionJournal::maxFileBytes / 2) {
            state.PauseTiming();
            journal = std::make_unique<TraceJournal>();
            state.ResumeTiming();
        }
    }
    state.counters["totalCpuMs"] = benchmark::Counter(total * 1000, benchmark::Counter::kAvgIterations);
    state.counters["events"] = static_cast<double>(events.size());
}

void redactTracedLine(benchmark::State &state)
{
    const QList<ModelTraceEvent> events = tracedLine(state.range(0));
    qint64 chars = 0;
    for (auto _ : state) {
        for (const ModelTraceEvent &event : events)
            chars += DiagnosticPrivacy::redact(event.body).size();
    }
    benchmark::DoNotOptimize(chars);
    state.counters["events"] = static_cast<double>(events.size());
}

} // namespace

BENCHMARK(tracedLineRequests)
    ->ArgsProduct({{24000, 100000}, {0, 1}})
    ->ArgNames({"memory", "traced"})
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(journalOfTracedLine)->Arg(24000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(redactTracedLine)->Arg(24000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return qtBenchmarkMain<QCoreApplication>(argc, argv);
}

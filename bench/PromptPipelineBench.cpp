// What one transcript line costs as the session grows over two hours of conversation (6k,
// 24k, 50k and 100k estimated tokens of memory: about 94, 375, 780 and 1,550 segments),
// reported per line as CPU time of the GUI thread and of the whole process.
//
// finalLineInTheSession: the application's own path. A signed-in live session with its
// journal and the trace hook it installs, the interview panel bound to it and shown, and
// loopback peers for the account, the model endpoint and shared search. Each line is
// received as the speech channels deliver it (intake, the panel's refresh, the debug
// records and their journal appends), then the debounce passes and the request runs: the
// compaction check, the routing request, the answer decision and the answer request,
// until the card is shown. The manual clock moves 7.5 s per line, so a compaction request
// goes out once a minute of conversation as in the application; its reply is a failure,
// so the memory stays raw. The account's periodic sync is left out. The peers run on a
// thread of their own and their CPU is reported apart (peersCpuMs), not in totalCpuMs.
// With BENCH_TRACE set, the session's Debug trace is kept and printed when a line gets no
// card (it costs time of its own: not for figures).
//
// The GUI thread's time per line is reported in phases:
// - guiIntakeMs: the speech result received: transcript, memory, records, the journal
//   hand-off and the panel's document brought up to date;
// - guiRequestMs: the debounce fired, up to the answer's reply: the compaction check, the
//   routing request and its reply, the answer decision and the answer request, with
//   their debug and trace records;
// - guiRefreshAndRequestMs: the two together;
// - guiDisplayMs: the answer's reply taken up (from its trace record on) until the card
//   stands in the panel's document;
// - guiPaintMs: every repaint of the shown panel that the line causes, in whatever phase;
// - guiBetweenLinesMs: the session clock running on to the next line (its ticks and
//   records), which a line does not cause;
// - guiCpuMs: all of them.
// With BENCH_PERF_FIFO and BENCH_PERF_ACK naming perf's control and acknowledgement fifos
// (perf record -D -1 --control fifo:CONTROL,ACK), the profile holds only the measured lines,
// or with BENCH_PERF_PHASE one phase of them (intake, request or display).
//
// spokenLineInTheSession: the same session, with each interviewer line arriving as the
// recogniser delivers it: a partial result per 0.3 s of audio holding the words heard so
// far (25 for a line of 7.5 s), then the final one after the quiet, each received with the
// refresh, records and hint scheduling it causes and the panel's paint. The session clock
// moves with the audio (after the final result in steps of 50 ms), so the debounce and the
// admission's pacing run as they do live; a prompt run has its replies before the next
// result comes or the next step is taken. The router waits while a request holds only part
// of the question and answers once it is whole; the line lasts until a card for it is
// shown, and the next begins 10 s after it began or once the card is up. Reported per
// spoken line: guiCpuMs (all of the GUI thread's time, painting included), guiIntakesMs and
// guiPerIntakeMs (the results received, each with its refresh and paint), guiRestMs (the
// rest: requests, the card, the clock's ticks), guiPaintMs, the counts of intakes, paint
// passes, routing and answer requests, and as above totalCpuMs and peersCpuMs.
//
// transcriptToAnswerRequest: the request path alone, without the session, the panel, the
// journal or the network: intake into the transcript and the memory, admission, the
// request front, then the bytes of the routing and answer requests with the builds on
// worker threads as in the application.

#include "app/account/CloudAPI.h"
#include "app/account/CloudAccount.h"
#include "app/account/CloudStorage.h"
#include "app/panel/InterviewPanelView.h"
#include "app/prompting/HintSnapshot.h"
#include "app/prompting/Interpretation.h"
#include "app/prompting/ModelClient.h"
#include "app/session/SessionModel.h"
#include "core/async/AwaitNamed.h"
#include "core/async/ManualClock.h"
#include "core/context/SessionContextStore.h"
#include "core/diagnostics/ModelTraceEvent.h"
#include "core/knowledge/SharedQuery.h"
#include "core/model/TextPolicy.h"
#include "core/model/TranscriptStore.h"
#include "core/modelservice/BudgetedResponsesClient.h"
#include "core/modelservice/BudgetedSelection.h"
#include "core/modelservice/ContextTokens.h"
#include "core/modelservice/RequestBudget.h"
#include "core/policy/ModelInstructions.h"
#include "core/policy/ModelSchemas.h"
#include "core/policy/PersonalRetriever.h"
#include "core/policy/PreparationSelector.h"
#include "core/policy/PromptAdmission.h"
#include "core/policy/QuickPromptPolicy.h"
#include "platform/audio/FakeMicrophoneSource.h"
#include "platform/audio/FakeSystemAudioSource.h"
#include "platform/credentials/FakeCredentialStore.h"
#include "platform/ocr/FakeTextRecognizer.h"
#include "platform/screen/FakeScreenSource.h"
#include "platform/speech/FakeSpeechRecognitionService.h"
#include "platform/system/FakeMediaPermissions.h"

#include "support/AsyncTest.h"
#include "support/FakeBackend.h"
#include "support/FakeHttpServer.h"
#include "support/FakeReviewService.h"
#include "support/FakeSharedKnowledgeService.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroTask>

#include "ProjectStories.h"
#include "QtBenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <pthread.h>

namespace brivane {

// Reaches the intake that the speech channels call, and what the benchmark reports.
struct SessionModelProbe {
    static void receive(SessionModel &model, const Transcript &transcript)
    {
        model.receive(transcript, model.m_gate.epoch());
    }
    static qint64 memoryTokens(const SessionModel &model) { return model.m_context.estimatedRawTokens(); }
    static bool runsPrompt(const SessionModel &model) { return model.m_inferenceID.has_value(); }
};

} // namespace brivane

using namespace brivane;
using namespace std::chrono_literals;

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The GUI thread's CPU time spent painting: every outermost update, paint or expose event
// on it, since the start.
class PaintTimedApplication final : public QApplication
{
public:
    using QApplication::QApplication;

    static double paintSeconds() { return s_paintSeconds; }
    static qint64 paintPasses() { return s_paintPasses; }

    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        const bool paints = type == QEvent::UpdateRequest || type == QEvent::UpdateLater || type == QEvent::Paint
            || type == QEvent::Expose;
        if (!paints || m_painting || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        m_painting = true;
        const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const bool handled = QApplication::notify(receiver, event);
        s_paintSeconds += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        ++s_paintPasses;
        m_painting = false;
        return handled;
    }

private:
    bool m_painting = false;
    static inline double s_paintSeconds = 0;
    static inline qint64 s_paintPasses = 0;
};

// The GUI thread's CPU time, with what of it went to painting.
struct GuiTime {
    double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    double paint = PaintTimedApplication::paintSeconds();
    qint64 paints = PaintTimedApplication::paintPasses();
};

// The phases of a line, for a profile of one of them.
enum class Phase { intake, request, display };

// Tells perf (started with -D -1 --control fifo:CONTROL,ACK) to record only while `enable`
// holds: the measured lines, or with BENCH_PERF_PHASE set to intake, request or display,
// only that phase of them. Each command waits for perf's acknowledgement, so the profile
// starts and stops where the phase does.
void profileOnly(bool enable, std::optional<Phase> phase = std::nullopt)
{
    static const QByteArray fifo = qgetenv("BENCH_PERF_FIFO");
    static const QByteArray only = qgetenv("BENCH_PERF_PHASE");
    if (fifo.isEmpty())
        return;
    static const std::optional<Phase> chosen = only == "intake" ? std::optional(Phase::intake)
        : only == "request"                                     ? std::optional(Phase::request)
        : only == "display"                                     ? std::optional(Phase::display)
                                                                : std::nullopt;
    if (phase != chosen)
        return;
    static QFile control(QString::fromLocal8Bit(fifo));
    static QFile ack(QString::fromLocal8Bit(qgetenv("BENCH_PERF_ACK")));
    if (!control.isOpen() && !control.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    if (!ack.fileName().isEmpty() && !ack.isOpen() && !ack.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    control.write(enable ? "enable\n" : "disable\n");
    if (ack.isOpen()) {
        char reply[16];
        (void)ack.readLine(reply, sizeof reply);
    }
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

// --- The whole session ---

// Waits in the event loop without spinning, so that waiting costs no CPU: for `duration`,
// or until `done` holds after one of `signals` of `sender`.
void runEventsFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

template <class Sender, class... Signals>
bool runEventsUntil(
    Sender *sender, const std::function<bool()> &done, std::chrono::milliseconds limit, Signals... signals)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    (QObject::connect(sender, signals, &loop,
         [&] {
             if (done())
                 loop.quit();
         }),
        ...);
    loop.exec();
    return done();
}

// Runs the event loop until `done` holds, looking every 20 ms; false when it still does not
// after `limit`.
bool runEventsPolling(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(20ms);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

constexpr int measuredLines = 24;
constexpr int warmUpLines = 2;
constexpr double lineSeconds = 7.5;
// A spoken line: the recogniser reports a partial result per 0.3 s of audio, so 25 over
// the 7.5 s of the line; its final follows the decoder's end of speech (about 0.5 s) and
// the quiet that ends a request (0.8 s). The next line starts once the debounce has passed
// and the card is up.
constexpr int partialsPerLine = 25;
constexpr double partialSeconds = 0.3;
constexpr double quietBeforeFinal = 1.3;
constexpr double spokenLineSeconds = 10;
// The session clock's step while a spoken line waits for its card, and how long after the
// final result the card may take.
constexpr double clockStep = 0.05;
constexpr double cardLimitSeconds = 30;
// Questions and answers between two changes of topic in the conversation before.
constexpr int turnsPerTopic = 20;
// Longer than any request takes here, however loaded the machine.
constexpr auto requestLimit = 120s;

const QUuid user = QUuid(QStringLiteral("{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}"));
const QString email = QStringLiteral("alice@example.com");
const QString password = QStringLiteral("alice-pass");

QString numbered(const QString &text, int n)
{
    return text + QStringLiteral(" (case %1)").arg(n);
}

QJsonObject completedAnswer(const QJsonObject &answer)
{
    const QString text = QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    return QJsonObject {{"status", "completed"},
        {"output",
            QJsonArray {QJsonObject {{"type", "message"}, {"role", "assistant"}, {"phase", "final_answer"},
                {"content", QJsonArray {QJsonObject {{"type", "output_text"}, {"text", text}}}}}}},
        {"usage", QJsonObject {{"input_tokens", 20000}, {"output_tokens", 200}}}};
}

// The whole question of the line being spoken, while one is: set on the GUI thread, read
// by the peers' thread.
class SpokenQuestion
{
public:
    static void set(const QString &text)
    {
        const QMutexLocker lock(&s_mutex);
        s_text = text.toUtf8();
    }
    // A request about the line being spoken that holds only part of its question.
    static bool unfinishedIn(const QByteArray &body)
    {
        const QMutexLocker lock(&s_mutex);
        return !s_text.isEmpty() && !body.contains(s_text);
    }

private:
    static inline QMutex s_mutex;
    static inline QByteArray s_text;
};

// The model endpoint as the service answers it: every routing decision is an answer (or,
// while a spoken line holds part of its question, a wait), every answer a short card, every
// count about a token per four bytes; the compaction fails.
test::FakeHttpReply modelReply(const test::RecordedRequest &request)
{
    const QByteArray &body = request.body;
    if (body.startsWith("{\"countOnly\":true"))
        return test::FakeHttpReply::json(200, QJsonObject {{"input_tokens", body.size() / 4}});
    // Each line asks a question of its own, so none is an answer already shown.
    static int asked = 0;
    if (body.contains("\"name\":\"interview_event\"") && SpokenQuestion::unfinishedIn(body))
        return test::FakeHttpReply::json(200,
            completedAnswer(QJsonObject {{"action", "wait"}, {"question", ""}, {"reason", "incomplete"},
                {"invalidates_previous", false}, {"question_relation", "same"}, {"needs_deep", false},
                {"needs_web", false}, {"public_search_intent", QJsonValue::Null}, {"question_type", "system_design"},
                {"answer_stage", "initial"}, {"deep_need", "none"}, {"external_evidence_need", "none"}}));
    if (body.contains("\"name\":\"interview_event\""))
        return test::FakeHttpReply::json(200,
            completedAnswer(QJsonObject {{"action", "answer"}, {"question", numbered(question, ++asked)},
                {"reason", "complete"}, {"invalidates_previous", false}, {"question_relation", "new"},
                {"needs_deep", false}, {"needs_web", false}, {"public_search_intent", QJsonValue::Null},
                {"question_type", "system_design"}, {"answer_stage", "initial"}, {"deep_need", "none"},
                {"external_evidence_need", "none"}}));
    if (body.contains("\"name\":\"interview_hint\"")) {
        // A card of its own too: the panel shows no repeated answer.
        static int answered = 0;
        const int n = ++answered;
        return test::FakeHttpReply::json(200,
            completedAnswer(QJsonObject {{"should_show", true}, {"title", numbered(QStringLiteral("Token bucket"), n)},
                {"bullets",
                    QJsonArray {QStringLiteral("Allow %1 requests per client each second").arg(n * 100),
                        "Check and decrement in one Lua script", "Fail open when the cache node is gone"}},
                {"body", "State the limit, the store and what happens on failure."}, {"sources", QJsonArray {}},
                {"sections", QJsonValue::Null}}));
    }
    return test::FakeHttpReply::json(500, QJsonObject {{"error", "unavailable"}});
}

// The account backend, the review service, shared search and the model endpoint on one
// loopback server, served on a thread of its own so that the peers' work is not the app's.
class LoopbackPeers
{
public:
    LoopbackPeers()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        onThread([this] {
            pthread_getcpuclockid(pthread_self(), &m_clock);
            m_server = std::make_unique<test::FakeHttpServer>();
            m_backend = std::make_unique<test::FakeBackend>(*m_server);
            m_reviews = std::make_unique<test::FakeReviewService>(*m_server);
            m_shared = std::make_unique<test::FakeSharedKnowledgeService>(*m_server);
            m_backend->addUser(user, email, password);
            m_reviews->setList(QJsonArray());
            m_server->setHandler("POST", QStringLiteral("/api/conversation/quick"), &modelReply);
            m_baseUrl = m_server->baseUrl();
        });
    }

    ~LoopbackPeers()
    {
        onThread([this] {
            m_shared.reset();
            m_reviews.reset();
            m_backend.reset();
            m_server.reset();
        });
        m_thread.quit();
        m_thread.wait();
    }

    LoopbackPeers(const LoopbackPeers &) = delete;
    LoopbackPeers &operator=(const LoopbackPeers &) = delete;

    [[nodiscard]] const QString &baseUrl() const { return m_baseUrl; }
    [[nodiscard]] double cpuSeconds() const { return ::cpuSeconds(m_clock); }
    // Knowledge rows of the user, as the account downloads them.
    void addStory(const KnowledgeItem &item)
    {
        onThread([this, item] {
            m_backend->addRow(QStringLiteral("knowledge_items"), user,
                QJsonObject {{"id", item.id.toString(QUuid::WithoutBraces)}, {"title", item.title}, {"body", item.body},
                    {"category", "story"}, {"kind", "story"},
                    {"tags", QJsonArray::fromStringList(item.tags.value_or(QStringList {}))},
                    {"updated_at", "2024-06-01T10:00:00.5+00:00"}});
        });
    }

private:
    void onThread(const std::function<void()> &work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_context;
    clockid_t m_clock {};
    QString m_baseUrl;
    std::unique_ptr<test::FakeHttpServer> m_server;
    std::unique_ptr<test::FakeBackend> m_backend;
    std::unique_ptr<test::FakeReviewService> m_reviews;
    std::unique_ptr<test::FakeSharedKnowledgeService> m_shared;
};

// A data folder of its own for as long as it lives: no case finds the journals and history
// of the cases before it (its account would upload them while lines are measured).
class FreshDataFolder
{
public:
    FreshDataFolder()
        : m_previous(qgetenv("XDG_DATA_HOME"))
        , m_folder(QDir::tempPath() + QStringLiteral("/brivane-bench-data-XXXXXX"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_folder.path()));
    }
    ~FreshDataFolder() { qputenv("XDG_DATA_HOME", m_previous); }

    FreshDataFolder(const FreshDataFolder &) = delete;
    FreshDataFolder &operator=(const FreshDataFolder &) = delete;

private:
    QByteArray m_previous;
    QTemporaryDir m_folder;
};

// A signed-in live session over platform fakes and a manual clock, the interview panel
// bound to it and shown, with `memoryTokens` of conversation received before.
class LiveSession
{
public:
    explicit LiveSession(qint64 memoryTokens)
    {
        for (const KnowledgeItem &item : projectStories(4))
            m_peers.addStory(item);
        CloudAPI::Config backend {
            m_peers.baseUrl(), QString::fromLatin1(test::FakeBackend::apiKey), clock->wallClock()};
        const auto api = std::make_shared<CloudAPI>(backend);
        const auto storage = std::make_shared<CloudStorage>(
            std::make_shared<FakeCredentialStore>(), QStringLiteral("bench.brivane.account"));
        const auto credential = test::runTask(api->signIn(email, password), 20s);
        if (!credential || !*credential)
            throw std::runtime_error("the loopback backend refused the sign-in");
        if (!test::runTask(storage->saveCredential(**credential), 20s))
            throw std::runtime_error("the credential was not stored");

        CloudAccount::Environment accountEnvironment;
        accountEnvironment.wallClock = clock->wallClock();
        accountEnvironment.timerClock = clock;
        // Once a day: the periodic sync is not part of a line.
        accountEnvironment.syncInterval = std::chrono::hours(24);
        accountEnvironment.libraryBackend = backend;
        accountEnvironment.modelSettings = {m_peers.baseUrl()};
        accountEnvironment.reviewServiceUrl = m_peers.baseUrl();
        m_account = std::make_shared<CloudAccount>(QList<KnowledgeItem> {}, true, api, storage, accountEnvironment);
        makeModel();
        if (!runEventsUntil(
                m_account.get(), [this] { return !m_account->syncing() && m_account->user() && m_account->lastSync(); },
                60s, &CloudAccount::syncingChanged, &CloudAccount::userChanged, &CloudAccount::lastSyncChanged))
            throw std::runtime_error(
                (QStringLiteral("the account did not sign in: ") + m_account->status() + QStringLiteral(" / ")
                    + m_account->message() + (m_account->syncing() ? QStringLiteral(" (syncing)") : QString()))
                    .toStdString());
        startSession(memoryTokens);
    }

    ~LiveSession()
    {
        m_view.reset();
        m_model.reset();
        runEventsFor(100ms);
    }

    LiveSession(const LiveSession &) = delete;
    LiveSession &operator=(const LiveSession &) = delete;

    // True once a card stands in the panel that was not there when this was made. The cards
    // are capped, so their count would not tell.
    std::function<bool()> newCardWatch() const
    {
        QSet<QUuid> seen;
        for (const PromptEntry &card : m_model->prompts())
            seen.insert(card.id);
        return [model = m_model.get(), seen = std::move(seen)] {
            return std::any_of(model->prompts().cbegin(), model->prompts().cend(),
                [&](const PromptEntry &card) { return !seen.contains(card.id); });
        };
    }

    struct Cost {
        double guiIntake = 0;
        double guiRequest = 0;
        double guiDisplay = 0;
        double guiPaint = 0;
        double guiBetweenLines = 0;
        double total = 0;
        double peers = 0;
    };

    // One final interviewer line, through to its card; false when no card came, or not
    // after one answer.
    bool line(Cost &cost)
    {
        const std::function<bool()> newCard = newCardWatch();
        const int i = m_lines++;
        m_answers.clear();
        const GuiTime start;
        const double totalStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double peersStart = m_peers.cpuSeconds();

        profileOnly(true, Phase::intake);
        SessionModelProbe::receive(*m_model,
            Transcript {
                QStringLiteral("new-%1").arg(i), Speaker::interviewer, numbered(question, i), true, i * lineSeconds});
        // The refresh paints on the next turns of the event loop.
        runEventsFor(10ms);
        profileOnly(false, Phase::intake);
        const GuiTime intakeEnd;

        profileOnly(true, Phase::request);
        clock->advanceSeconds(SessionModel::hintDelay + 0.05);
        const bool shown = runEventsUntil(m_model.get(), newCard, requestLimit, &SessionModel::promptsChanged);
        // The card's paint and the journal's last appends.
        runEventsFor(20ms);
        profileOnly(false, Phase::display);
        const GuiTime displayEnd;
        clock->advanceSeconds(lineSeconds - SessionModel::hintDelay - 0.05);
        runEventsFor(5ms);
        const GuiTime end;
        // One answer per line: its reply divides the request from the display.
        if (!shown || m_answers.size() != 1)
            return false;
        const GuiTime &answered = m_answers.first();

        const auto without
            = [](const GuiTime &from, const GuiTime &to) { return (to.cpu - from.cpu) - (to.paint - from.paint); };
        const double peers = m_peers.cpuSeconds() - peersStart;
        cost.guiIntake += without(start, intakeEnd);
        cost.guiRequest += without(intakeEnd, answered);
        cost.guiDisplay += without(answered, displayEnd);
        cost.guiPaint += displayEnd.paint - start.paint;
        cost.guiBetweenLines += end.cpu - displayEnd.cpu;
        cost.peers += peers;
        cost.total += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - totalStart - peers;
        return true;
    }

    struct SpokenCost {
        double gui = 0; // the whole line
        double guiIntakes = 0; // each result received, with the refresh and paint it causes
        double guiPaint = 0;
        double total = 0;
        double peers = 0;
        qint64 intakes = 0;
        qint64 paints = 0;
        qint64 routingRequests = 0;
        qint64 answerRequests = 0;
    };

    // One interviewer line as the recogniser delivers it: a partial result per
    // `partialSeconds` of audio, each the line's words so far, then the final result once the
    // speaker has been quiet; on through the requests they lead to until a card for the line
    // stands in the panel, then the session clock runs on to the next line. False when the
    // line got no card.
    bool spokenLine(SpokenCost &cost)
    {
        const std::function<bool()> newCard = newCardWatch();
        const int i = m_lines++;
        const QString text = numbered(question, i);
        const QStringList words = text.split(u' ');
        SpokenQuestion::set(text);
        m_answers.clear();
        m_routingRequests = 0;
        m_answerRequests = 0;
        const GuiTime start;
        const double totalStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double peersStart = m_peers.cpuSeconds();
        double intakes = 0;
        const auto receive = [&](const QString &said, bool isFinal) {
            const GuiTime before;
            SessionModelProbe::receive(*m_model,
                Transcript {QStringLiteral("spoken-%1").arg(i), Speaker::interviewer, said, isFinal, i * lineSeconds});
            // The refresh paints on the next turns of the event loop.
            runEventsFor(10ms);
            intakes += GuiTime {}.cpu - before.cpu;
        };

        double elapsed = 0;
        bool shown = true;
        for (int k = 1; shown && k <= partialsPerLine; ++k) {
            shown = pass(partialSeconds);
            elapsed += partialSeconds;
            // The words heard so far: the last partial holds them all.
            const qsizetype heard = (k * words.size() + partialsPerLine - 1) / partialsPerLine;
            receive(words.first(heard).join(u' '), false);
        }
        shown = shown && pass(quietBeforeFinal);
        elapsed += quietBeforeFinal;
        receive(text, true);
        // The debounce, and the admission's pacing when it holds the request back.
        for (double waited = 0; shown && !newCard(); waited += clockStep) {
            shown = waited < cardLimitSeconds && pass(clockStep);
            elapsed += clockStep;
        }
        // The card's paint and the journal's last appends.
        runEventsFor(20ms);
        shown = shown && pass(std::max(0.0, spokenLineSeconds - elapsed));
        runEventsFor(5ms);
        const GuiTime end;
        SpokenQuestion::set(QString());
        if (!shown)
            return false;

        const double peers = m_peers.cpuSeconds() - peersStart;
        cost.gui += end.cpu - start.cpu;
        cost.guiIntakes += intakes;
        cost.guiPaint += end.paint - start.paint;
        cost.total += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - totalStart - peers;
        cost.peers += peers;
        cost.intakes += partialsPerLine + 1;
        cost.paints += end.paints - start.paints;
        cost.routingRequests += m_routingRequests;
        cost.answerRequests += m_answerRequests;
        return true;
    }

    [[nodiscard]] std::string state() const
    {
        QString out = m_model->status() + QStringLiteral(" / ") + m_model->errorMessage()
            + QStringLiteral(" / answers of the line: %1").arg(m_answers.size());
        if (qEnvironmentVariableIsSet("BENCH_TRACE")) {
            for (const DebugTraceEntry &entry : m_model->debugTrace().entries())
                out += QStringLiteral("\n") + entry.title + QStringLiteral(" · ") + entry.status + QStringLiteral(": ")
                    + entry.detail.left(200);
        }
        return out.toStdString();
    }
    [[nodiscard]] qint64 memoryTokens() const { return SessionModelProbe::memoryTokens(*m_model); }
    [[nodiscard]] qsizetype segments() const { return m_model->transcripts().size(); }
    [[nodiscard]] qsizetype knowledge() const { return m_model->knowledge().size(); }

private:
    // Session time passes; a prompt run it starts ends before more is heard, as its replies
    // are in by then. False when a run never ends.
    bool pass(double seconds)
    {
        if (seconds > 0)
            clock->advanceSeconds(seconds);
        return runEventsPolling([this] { return !SessionModelProbe::runsPrompt(*m_model); }, requestLimit);
    }

    void makeModel()
    {
        SessionModel::Environment environment;
        environment.wallClock = clock->wallClock();
        environment.clock = clock;
        environment.speech = std::make_shared<FakeSpeechRecognitionService>();
        environment.audio = AudioCapture::Services {std::make_shared<FakeSystemAudioSource>(),
            std::make_shared<FakeMicrophoneSource>(), std::make_shared<FakeMediaPermissions>(), clock};
        environment.screen = ScreenReader::Services {
            std::make_shared<FakeScreenSource>(), std::make_shared<FakeTextRecognizer>(), clock, clock};
        environment.serviceBaseUrl = m_peers.baseUrl();
        BudgetedResponsesClient::Options client;
        client.baseUrl = m_peers.baseUrl();
        m_client = std::make_shared<ModelClient>(client);
        m_model = std::make_unique<SessionModel>(true, QList<LiveInputLoop::Operation> {},
            SessionModel::CaptureSourceCheck {}, m_client, m_account, SessionModel::ManualScreenCapture {},
            environment);
    }

    void startSession(qint64 memoryTokens)
    {
        Settings settings = m_model->settings();
        settings.role = QStringLiteral("Backend Engineer");
        settings.jobDescription = QStringLiteral("Scale the payments platform");
        settings.interviewType = QStringLiteral("System design");
        m_model->setSettings(settings);
        if (qEnvironmentVariableIsSet("BENCH_TRACE"))
            m_model->setDebugEnabled(true);
        if (!test::runTask(
                [](SessionModel &model) -> QCoro::Task<bool> {
                    co_await model.startLive(false);
                    co_return true;
                }(*m_model),
                60s))
            throw std::runtime_error("the live session did not start");

        // The memory fills before the panel opens, as if it had been open all along. The
        // interviewer moves to another topic now and then, so the task under discussion is
        // a stretch of the conversation rather than all of it.
        const QString answer = QStringLiteral(
            "I would start with a token bucket per client kept in Redis, with a Lua script so the check and the "
            "decrement are atomic. If the limit must hold across regions I would accept a small overshoot rather "
            "than a global lock.");
        while (SessionModelProbe::memoryTokens(*m_model) < memoryTokens) {
            const int i = m_lines++;
            const QString asked = (i % (2 * turnsPerTopic) == 0 ? QStringLiteral("Moving on. ") : QString())
                + QStringLiteral("Question %1: how would you shard the user table without downtime?").arg(i);
            SessionModelProbe::receive(*m_model,
                Transcript {QStringLiteral("seg-%1").arg(i), i % 2 ? Speaker::candidate : Speaker::interviewer,
                    i % 2 ? answer : asked, true, i * lineSeconds});
        }
        m_view = std::make_unique<InterviewPanelView>(
            *m_model, [] {}, [] {});
        m_view->resize(460, 760);
        m_view->show();
        runEventsFor(200ms);

        // The answer's reply reaches the session through the trace hook first: that moment
        // divides a line's request from its display.
        BudgetedResponsesClient *transport = m_client->transport();
        transport->onTrace = [this, hook = transport->onTrace](const ModelTraceEvent &event) {
            if (event.phase == ModelTraceEvent::Phase::request && event.path.isEmpty()) {
                m_routingRequests += event.workload == ContextWorkload::interpret ? 1 : 0;
                m_answerRequests += event.workload == ContextWorkload::generate ? 1 : 0;
            }
            if (event.phase == ModelTraceEvent::Phase::response && event.workload == ContextWorkload::generate
                && event.path.isEmpty()) {
                profileOnly(false, Phase::request);
                m_answers.append(GuiTime {});
                profileOnly(true, Phase::display);
            }
            if (hook)
                hook(event);
        };
    }

    FreshDataFolder m_data;
    std::shared_ptr<ManualClock> clock
        = std::make_shared<ManualClock>(QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC));
    LoopbackPeers m_peers;
    std::shared_ptr<CloudAccount> m_account;
    std::shared_ptr<ModelClient> m_client;
    std::unique_ptr<SessionModel> m_model;
    std::unique_ptr<InterviewPanelView> m_view;
    int m_lines = 0;
    QList<GuiTime> m_answers; // one per answer reply of the current line
    qint64 m_routingRequests = 0; // of the current spoken line
    qint64 m_answerRequests = 0;
};

// Seconds summed over the measured lines, as milliseconds per line.
benchmark::Counter perLine(double seconds)
{
    return benchmark::Counter(seconds * 1000, benchmark::Counter::kAvgIterations);
}

// The warm-up lines, then one line of `session` per iteration, its cost added to `cost`;
// false (the run skipped with the reason) when a line got no card.
template <class Cost>
bool measureLines(benchmark::State &state, LiveSession &session, bool (LiveSession::*line)(Cost &), Cost &cost)
{
    Cost warmUp;
    for (int k = 0; k < warmUpLines; ++k) {
        if (!(session.*line)(warmUp)) {
            state.SkipWithError(("no card was shown: " + session.state()).c_str());
            return false;
        }
    }
    profileOnly(true);
    for (auto _ : state) {
        if (!(session.*line)(cost)) {
            profileOnly(false);
            state.SkipWithError(("no card was shown: " + session.state()).c_str());
            return false;
        }
    }
    profileOnly(false);
    return true;
}

void finalLineInTheSession(benchmark::State &state)
{
    LiveSession session(state.range(0));
    const qint64 memoryBefore = session.memoryTokens();
    LiveSession::Cost cost;
    if (!measureLines(state, session, &LiveSession::line, cost))
        return;
    state.counters["guiCpuMs"]
        = perLine(cost.guiIntake + cost.guiRequest + cost.guiDisplay + cost.guiPaint + cost.guiBetweenLines);
    state.counters["guiIntakeMs"] = perLine(cost.guiIntake);
    state.counters["guiRequestMs"] = perLine(cost.guiRequest);
    state.counters["guiRefreshAndRequestMs"] = perLine(cost.guiIntake + cost.guiRequest);
    state.counters["guiDisplayMs"] = perLine(cost.guiDisplay);
    state.counters["guiPaintMs"] = perLine(cost.guiPaint);
    state.counters["guiBetweenLinesMs"] = perLine(cost.guiBetweenLines);
    state.counters["totalCpuMs"] = perLine(cost.total);
    state.counters["peersCpuMs"] = perLine(cost.peers);
    state.counters["memoryTokens"] = static_cast<double>(memoryBefore);
    state.counters["memoryTokensAfter"] = static_cast<double>(session.memoryTokens());
    state.counters["segments"] = static_cast<double>(session.segments());
    state.counters["knowledgeItems"] = static_cast<double>(session.knowledge());
}

void spokenLineInTheSession(benchmark::State &state)
{
    LiveSession session(state.range(0));
    const qint64 memoryBefore = session.memoryTokens();
    LiveSession::SpokenCost cost;
    if (!measureLines(state, session, &LiveSession::spokenLine, cost))
        return;
    const auto countPerLine
        = [](qint64 count) { return benchmark::Counter(double(count), benchmark::Counter::kAvgIterations); };
    state.counters["guiCpuMs"] = perLine(cost.gui);
    state.counters["guiIntakesMs"] = perLine(cost.guiIntakes);
    state.counters["guiPerIntakeMs"] = cost.intakes > 0 ? cost.guiIntakes * 1000 / double(cost.intakes) : 0.0;
    state.counters["guiRestMs"] = perLine(cost.gui - cost.guiIntakes);
    state.counters["guiPaintMs"] = perLine(cost.guiPaint);
    state.counters["totalCpuMs"] = perLine(cost.total);
    state.counters["peersCpuMs"] = perLine(cost.peers);
    state.counters["intakes"] = countPerLine(cost.intakes);
    state.counters["paints"] = countPerLine(cost.paints);
    state.counters["routingRequests"] = countPerLine(cost.routingRequests);
    state.counters["answerRequests"] = countPerLine(cost.answerRequests);
    state.counters["memoryTokens"] = static_cast<double>(memoryBefore);
    state.counters["segments"] = static_cast<double>(session.segments());
}

} // namespace

// The session's size as it grows over two hours of conversation, in memory tokens.
BENCHMARK(finalLineInTheSession)
    ->Arg(6000)
    ->Arg(24000)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(measuredLines)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(spokenLineInTheSession)
    ->Arg(6000)
    ->Arg(24000)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(measuredLines)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(transcriptToAnswerRequest)->Arg(24000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The session's files go to a folder of this run; the panel draws off screen.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/brivane-bench-XXXXXX"));
    for (const char *sub : {"home/.local/share", "home/.config", "home/.cache", "runtime"})
        QDir().mkpath(home.path() + u'/' + QLatin1StringView(sub));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(home.path() + QStringLiteral("/home")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/home/.local/share")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/home/.config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/home/.cache")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path() + QStringLiteral("/runtime")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    return qtBenchmarkMain<PaintTimedApplication>(argc, argv);
}

// A long streamed insight reply (about 200 KB of event lines in 256-byte pieces) read
// through the line splitter, the event parser and the stream cursor alone, and through a
// whole coordinator run from an in-process source. Reported per piece: a piece must never
// cost the panel a frame.

#include "app/insights/InsightCoordinator.h"
#include "core/foundation/Json.h"
#include "core/foundation/Uuid.h"
#include "core/insights/InsightStreamCursor.h"
#include "core/insights/StreamLineSplitter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <deque>

using namespace brivane;

namespace {

// pieces() cuts the body at this size regardless of line ends. Most event lines are split across
// pieces, and the splitter must join them.
constexpr qsizetype pieceBytes = 256;
// replyBody stops adding deltas once the body reaches this size. The usage and completed lines
// come after that, so the body always ends past it.
constexpr qsizetype targetBytes = 200 * 1024;

// Frames an event as one "data: " line ending in a newline. value() assumes the encoding succeeds.
QByteArray line(const QJsonObject &event)
{
    return QByteArrayLiteral("data: ") + encodeJson(event).value() + '\n';
}

// extra is taken by value and gets the five shared fields added. insert overwrites any key of the
// same name already in extra.
QJsonObject event(const QString &operation, const QString &attempt, qint64 sequence, const QString &type,
    qint64 revision, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("operationID"), operation);
    extra.insert(QStringLiteral("attemptID"), attempt);
    extra.insert(QStringLiteral("sequence"), sequence);
    extra.insert(QStringLiteral("type"), type);
    extra.insert(QStringLiteral("questionRevision"), revision);
    return extra;
}

// The reply body: accepted, deltas whose draft grows and slides (the service resends the
// draft so far), one usage report and the completed result.
QByteArray replyBody(const QString &operation, qint64 revision)
{
    // Each reply body gets a fresh attempt id, so repeated coordinator runs never see an old
    // attempt again.
    const QString attempt = uuidUpper(newUuid());
    const QString sentence = QStringLiteral("A consistent-hash ring spreads keys over virtual nodes; ");
    QByteArray body = line(event(operation, attempt, 0, QStringLiteral("accepted"), revision,
        {{QStringLiteral("model"), QStringLiteral("m")}}));
    QString draft;
    // Sequence 0 belongs to the accepted line. Each later line takes the next number, so the
    // sequence has no gaps.
    qint64 sequence = 1;
    while (body.size() < targetBytes) {
        draft += sentence;
        // The sentence is 56 characters long. After 11 appends the draft holds 616 and is cut to
        // its last 600, so from then on every delta carries 600 characters of text.
        if (draft.size() > 600)
            draft = draft.right(600);
        body += line(event(operation, attempt, sequence++, QStringLiteral("delta"), revision,
            {{QStringLiteral("text"), draft}}));
    }
    body += line(event(operation, attempt, sequence++, QStringLiteral("usage"), revision,
        {{QStringLiteral("inputTokens"), 900}, {QStringLiteral("estimatedCostUSD"), 0.01},
            {QStringLiteral("pricingVersion"), QStringLiteral("p")}, {QStringLiteral("phaseMs"), 4000}}));
    // The completed line repeats the final draft as its body.
    body += line(event(operation, attempt, sequence++, QStringLiteral("completed"), revision,
        {{QStringLiteral("body"), draft}, {QStringLiteral("title"), QStringLiteral("Hashing")}}));
    return body;
}

// The last piece may be shorter than pieceBytes, and an empty body gives an empty list.
QList<QByteArray> pieces(const QByteArray &body)
{
    QList<QByteArray> list;
    for (qsizetype at = 0; at < body.size(); at += pieceBytes)
        list.append(body.mid(at, pieceBytes));
    return list;
}

// Answers from memory, each piece at once.
class MemoryStream final : public ReplyStream
{
public:
    // The pieces are copied into a deque so that next() can pop from the front cheaply.
    MemoryStream(int status, QList<QByteArray> pieces)
        : m_status(status)
        , m_pieces(pieces.begin(), pieces.end())
    { }

    QCoro::Task<std::expected<int, HttpError>> status() override { co_return m_status; }
    QCoro::Task<std::expected<Piece, HttpError>> next() override
    {
        // Once the pieces are used up, every call returns an empty piece with its flag set.
        if (m_pieces.empty())
            co_return Piece {{}, true};
        // The front piece is moved out before it is popped.
        Piece piece {std::move(m_pieces.front()), false};
        m_pieces.pop_front();
        co_return piece;
    }

private:
    int m_status;
    std::deque<QByteArray> m_pieces;
};

class MemoryTransport final : public InsightTransport
{
public:
    // Requests are routed only by the end of the URL path. /operations gets a fixed one-piece JSON
    // reply, /insights gets a streamed reply, and anything else gets 404 with no pieces.
    std::unique_ptr<ReplyStream> open(HttpRequest request, CancelToken) override
    {
        const QString path = request.url.path();
        if (path.endsWith(QStringLiteral("/operations")))
            return std::make_unique<MemoryStream>(200, QList<QByteArray> {R"({"model":"m","effort":"low"})"});
        if (path.endsWith(QStringLiteral("/insights"))) {
            // value() assumes the request body parses. The operation and revision are read from it
            // so that the reply's events match what the coordinator sent.
            const QJsonObject body = parseJsonObject(request.body).value();
            const QString operation = body.value(QStringLiteral("operationID")).toString();
            const qint64 revision
                = body.value(QStringLiteral("snapshot")).toObject().value(QStringLiteral("questionRevision")).toInteger();
            // Kept so that the benchmark can read the piece count after the run.
            lastPieces = pieces(replyBody(operation, revision));
            return std::make_unique<MemoryStream>(200, lastPieces);
        }
        return std::make_unique<MemoryStream>(404, QList<QByteArray> {});
    }

    QList<QByteArray> lastPieces;
};

// The body is built once, with revision 0. The splitter and cursor are made fresh each iteration,
// so no line or sequence state carries over from the previous pass.
void readerOnly(benchmark::State &state)
{
    const QUuid operation = newUuid();
    const QList<QByteArray> stream = pieces(replyBody(uuidUpper(operation), 0));
    qint64 accepted = 0;
    for (auto _ : state) {
        StreamLineSplitter splitter;
        InsightStreamCursor cursor(operation, 0);
        for (const QByteArray &piece : stream) {
            splitter.push(piece);
            while (splitter.hasLine()) {
                const QByteArray text = splitter.takeLine();
                // Lines without the "data: " prefix are skipped.
                if (!text.startsWith("data: "))
                    continue;
                // sliced(6) drops the six characters of "data: ".
                const QJsonObject event = parseJsonObject(QByteArrayView(text).sliced(6)).value();
                // Adds up what the cursor returns for each event. DoNotOptimize on this total
                // keeps the parsing work.
                accepted += cursor.accept(event.value(QStringLiteral("operationID")).toString(),
                    event.value(QStringLiteral("attemptID")).toString(),
                    event.value(QStringLiteral("sequence")).toInteger(), event.value(QStringLiteral("type")).toString(),
                    event.value(QStringLiteral("questionRevision")).toInteger());
            }
        }
    }
    benchmark::DoNotOptimize(accepted);
    // Items are pieces. The per_piece counter, a rate with kInvert, reports seconds per piece.
    state.SetItemsProcessed(state.iterations() * stream.size());
    state.counters["pieces"] = double(stream.size());
    state.counters["per_piece"] = benchmark::Counter(
        double(state.iterations() * stream.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void throughCoordinator(benchmark::State &state)
{
    QTemporaryDir folder;
    auto transport = std::make_shared<MemoryTransport>();
    // The URL is only seen by MemoryTransport, which looks at its path alone.
    InsightCoordinator coordinator({transport, false, QStringLiteral("http://127.0.0.1:9"), folder.path(), nullptr, nullptr});
    // Replaced with a fixed context, so every run sends the same snapshot.
    coordinator.snapshot = []() -> QCoro::Task<std::expected<QJsonObject, AppError>> {
        co_return QJsonObject {{QStringLiteral("context"), QStringLiteral("Interviewer: hashing?")}};
    };
    Settings settings;
    settings.setInsightMode(InsightMode::onDemand);
    CloudCredential credential;
    credential.access_token = QStringLiteral("t");
    credential.user.id = newUuid();
    Interpretation interpretation;
    interpretation.question = QStringLiteral("How does consistent hashing work?");
    // Gives the coordinator a question before the first start.
    coordinator.observe(interpretation, settings, credential, false, 0);
    qsizetype streamed = 0;
    for (auto _ : state) {
        QEventLoop loop;
        // A new loop is made each iteration. It quits as soon as runningChanged reports that the
        // coordinator has stopped.
        QObject::connect(&coordinator, &InsightCoordinator::runningChanged, &loop, [&] {
            if (!coordinator.running())
                loop.quit();
        });
        coordinator.start(settings, credential, true, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, 0);
        // start may finish before returning. Running exec only while the coordinator is still
        // running avoids waiting for a signal that has already fired.
        if (coordinator.running())
            loop.exec();
        // Stops the benchmark on the first run that did not end as displayed.
        if (coordinator.recorder().runs().last().outcome != InsightOutcome::displayed) {
            state.SkipWithError("the run did not show its card");
            break;
        }
        streamed = transport->lastPieces.size();
        // Once the recorder holds runLimit runs, the coordinator is reset with a new id before the
        // next start.
        if (coordinator.recorder().runs().size() >= InsightCoordinator::runLimit)
            coordinator.reset(credential.user.id, newUuid());
        // If the tracker's text is empty, the question is observed again so the next start has
        // one.
        if (coordinator.tracker().text().isEmpty())
            coordinator.observe(interpretation, settings, credential, false, 0);
    }
    state.SetItemsProcessed(state.iterations() * streamed);
    state.counters["pieces"] = double(streamed);
    state.counters["per_piece"] = benchmark::Counter(
        double(state.iterations() * streamed), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(readerOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(throughCoordinator)->Unit(benchmark::kMillisecond);

// A custom main creates a QCoreApplication before the benchmarks run, which the Qt objects and the
// QEventLoop above use. BENCHMARK_MAIN would not create one.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

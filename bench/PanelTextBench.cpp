// The panel's text on the streaming path: one more streamed chunk of a 4,000-word answer
// card, from the session's cards to the shown column (formatting, comparison and the
// document update), and the highlighting of a 500-line code block (plus, for scale, laying
// that block into a document). And the live conversation per transcript line: the real
// interview panel over a session holding 376 or 1,552 segments (about 24k and 100k tokens
// of memory) refreshes for one new final line, one revision of the open last line, and one
// revision of an open line with a newer line of the other speaker after it; and the quick
// prompts when the session's status changes while answer cards are shown.

#include "app/look/CodePresentation.h"
#include "app/look/StyledTextRenderer.h"
#include "app/panel/InterviewPanelView.h"
#include "app/panel/NativeStreamView.h"
#include "app/panel/StreamFormatting.h"
#include "app/session/SessionModel.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

using namespace brivane;

namespace {

// About `words` words of answer prose with headings, bullets and inline Markdown.
QString answerText(int words)
{
    const QStringList vocabulary {QStringLiteral("the"), QStringLiteral("**cache**"), QStringLiteral("keeps"),
        QStringLiteral("hot"), QStringLiteral("keys"), QStringLiteral("`LRU`"), QStringLiteral("eviction"),
        QStringLiteral("under"), QStringLiteral("load,"), QStringLiteral("while"), QStringLiteral("writes"),
        QStringLiteral("*stream*")};
    QString text;
    for (int i = 0; i < words; ++i) {
        if (i % 240 == 0)
            text += QStringLiteral("\n\n## Part ") + QString::number(i / 240) + u'\n';
        else if (i % 40 == 0)
            text += QStringLiteral("\n- ");
        else if (i % 20 == 0)
            text += QStringLiteral(".\n\n");
        else
            text += u' ';
        text += vocabulary[i % vocabulary.size()];
    }
    return text;
}

QString pythonCode(int lines)
{
    QString code;
    for (int i = 0; i < lines; ++i) {
        switch (i % 5) {
        case 0:
            code += QStringLiteral("def handler_%1(request, limit=10):  # entry point\n").arg(i);
            break;
        case 1:
            code += QStringLiteral("    name = \"bucket-%1\" if request else 'none'\n").arg(i);
            break;
        case 2:
            code += QStringLiteral("    for key in request.keys():\n");
            break;
        case 3:
            code += QStringLiteral("        if key is not None and limit > 0: yield key\n");
            break;
        default:
            code += QStringLiteral("    return {\"count\": len(request), 'ok': True}\n");
            break;
        }
    }
    return code;
}

PromptEntry card(const QString &body)
{
    PromptEntry entry;
    entry.kind = QStringLiteral("Answer");
    entry.title = QStringLiteral("Designing the cache");
    entry.body = body;
    entry.time = 125;
    return entry;
}

void streamedChunk(benchmark::State &state)
{
    const QString body = answerText(4000);
    const QString chunk = QStringLiteral(" and the next few words arrive");
    QList<PromptEntry> earlier {card(QStringLiteral("An earlier answer with a short body."))};
    NativeStreamView view;
    view.resize(420, 700);
    view.show();
    int token = 0;
    const StyledText before
        = StreamFormatting::prompts(earlier + QList<PromptEntry> {card(body)}, 13, 0.4, std::nullopt);
    view.apply(before, token);
    for (auto _ : state) {
        state.PauseTiming();
        view.apply(before, token);
        state.ResumeTiming();
        const StyledText after
            = StreamFormatting::prompts(earlier + QList<PromptEntry> {card(body + chunk)}, 13, 0.4, std::nullopt);
        view.apply(after, token);
    }
    state.counters["words"] = 4000;
}

// The formatting part of streamedChunk alone.
void formatOnly(benchmark::State &state)
{
    const QString body = answerText(4000);
    const QList<PromptEntry> cards {card(QStringLiteral("An earlier answer with a short body.")), card(body)};
    for (auto _ : state)
        benchmark::DoNotOptimize(StreamFormatting::prompts(cards, 13, 0.4, std::nullopt));
}

void highlightCode(benchmark::State &state)
{
    const QString code = pythonCode(500);
    for (auto _ : state)
        benchmark::DoNotOptimize(CodePresentation::highlighted(code, 13, QString()));
}

void renderCodeBlock(benchmark::State &state)
{
    const QString code = pythonCode(500);
    for (auto _ : state) {
        QTextDocument document;
        StyledTextRenderer renderer(&document);
        renderer.show(CodePresentation::block(code, 13, QStringLiteral("python")));
        benchmark::DoNotOptimize(document.characterCount());
    }
}

// A conversation of `count` final segments, questions and answers taking turns.
QList<Transcript> conversation(int count)
{
    const QString answer = QStringLiteral(
        "I would start with a token bucket per client kept in Redis, with a Lua script so the check and the decrement "
        "are atomic. If the limit must hold across regions I would accept a small overshoot rather than a global "
        "lock.");
    QList<Transcript> segments;
    for (int i = 0; i < count; ++i)
        segments.append(Transcript {QStringLiteral("seg-%1").arg(i), i % 2 ? Speaker::candidate : Speaker::interviewer,
            i % 2 ? answer : QStringLiteral("Question %1: how would you shard the user table without downtime?").arg(i),
            true, i * 7.5});
    return segments;
}

// The interview panel as the application shows it, over a session without a workspace.
struct Panel {
    SessionModel model {false};
    InterviewPanelView view {model, [] {}, [] {}};

    Panel()
    {
        view.resize(1100, 700);
        view.show();
        QCoreApplication::processEvents();
    }
};

Transcript line(const QString &id, Speaker speaker, const QString &text, bool isFinal, double time)
{
    return Transcript {id, speaker, text, isFinal, time};
}

// One new final line after `range(0)` segments.
void conversationNewLine(benchmark::State &state)
{
    Panel panel;
    const QList<Transcript> before = conversation(int(state.range(0)));
    const QList<Transcript> after = before
        + QList<Transcript> {line(QStringLiteral("new"), Speaker::interviewer,
            QStringLiteral("And how would you roll that out without downtime?"), true, before.size() * 7.5)};
    panel.model.setTranscripts(before);
    for (auto _ : state) {
        panel.model.setTranscripts(after);
        state.PauseTiming();
        panel.model.setTranscripts(before);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["segments"] = double(before.size());
}

// The interviewer's open line grows by a word, as partial results do: the last line, or with
// `newerLine` one that the candidate's newer open line follows.
void conversationRevisedLine(benchmark::State &state, bool newerLine)
{
    Panel panel;
    const QList<Transcript> earlier = conversation(int(state.range(0)) - (newerLine ? 2 : 1));
    const double time = earlier.size() * 7.5;
    QList<Transcript> shorter = earlier;
    shorter.append(line(
        QStringLiteral("open"), Speaker::interviewer, QStringLiteral("And how would you roll that out"), false, time));
    QList<Transcript> longer = earlier;
    longer.append(line(QStringLiteral("open"), Speaker::interviewer,
        QStringLiteral("And how would you roll that out without"), false, time));
    if (newerLine) {
        const Transcript reply
            = line(QStringLiteral("reply"), Speaker::candidate, QStringLiteral("Right,"), false, time + 1);
        shorter.append(reply);
        longer.append(reply);
    }
    panel.model.setTranscripts(shorter);
    bool grow = true;
    for (auto _ : state) {
        panel.model.setTranscripts(grow ? longer : shorter);
        grow = !grow;
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["segments"] = double(shorter.size());
}

// The session's status changes (several times per request) while `range(0)` answer cards of
// about 150 words and a short code section each are shown.
void statusWithCards(benchmark::State &state)
{
    Panel panel;
    QList<PromptEntry> cards;
    for (int i = 0; i < state.range(0); ++i) {
        PromptEntry entry = card(answerText(150));
        entry.bullets = {QStringLiteral("Name the **trade-off** first"), QStringLiteral("Then the `numbers`")};
        entry.sections
            = QList<AnswerSection> {AnswerSection {QStringLiteral("code"), QStringLiteral("Python"), pythonCode(8)}};
        cards.append(entry);
    }
    panel.model.setPrompts(cards);
    bool checking = true;
    for (auto _ : state) {
        panel.model.setStatus(
            checking ? QStringLiteral("Checking whether a prompt is useful…") : QStringLiteral("Preparing a prompt…"));
        checking = !checking;
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["cards"] = double(cards.size());
}

} // namespace

BENCHMARK(statusWithCards)->Arg(10)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(conversationNewLine)->Arg(376)->Arg(1552)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(conversationRevisedLine, last, false)->Arg(376)->Arg(1552)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(conversationRevisedLine, underNewerLine, true)->Arg(376)->Arg(1552)->Unit(benchmark::kMicrosecond);
BENCHMARK(streamedChunk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(formatOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(highlightCode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(renderCodeBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The session reads and writes nothing of the real home.
    const QTemporaryDir home;
    for (const char *variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

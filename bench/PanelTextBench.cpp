// The panel's text on the streaming path: one more streamed chunk of a 4,000-word answer
// card, from the session's cards to the shown column (formatting, comparison and the
// document update), and the highlighting of a 500-line code block (plus, for scale, laying
// that block into a document).

#include "app/look/CodePresentation.h"
#include "app/look/StyledTextRenderer.h"
#include "app/panel/NativeStreamView.h"
#include "app/panel/StreamFormatting.h"

#include <QApplication>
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

} // namespace

BENCHMARK(streamedChunk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(formatOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(highlightCode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(renderCodeBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Reading hostile text: lines made to send a Markdown reader back over the rest of the
// text again and again (unclosed "[", "*a ", "<", "[a](", long runs of spaces under a
// table row). Each case runs at 16, 32 and 64 KB; the time should grow with the size, not
// with its square.

#include "app/kit/StudyBlock.h"
#include "core/panel/InlineMarkdown.h"

#include <benchmark/benchmark.h>

using namespace brivane;

namespace {

QString repeated(const QString &piece, qint64 bytes)
{
    return piece.repeated(qsizetype(bytes / piece.size()));
}

void inlineMarkdown(benchmark::State &state, const QString &piece)
{
    const QString text = repeated(piece, state.range(0) * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(InlineMarkdown::parse(text, InlineMarkdown::Links::keep));
    state.SetComplexityN(state.range(0));
}

// A table's header line, then a line of spaces ending in `after`.
void studyTable(benchmark::State &state, const QString &after)
{
    const QString text = QStringLiteral("| a | b |\n") + QString(qsizetype(state.range(0) * 1024), u' ') + after;
    for (auto _ : state)
        benchmark::DoNotOptimize(StudyBlock::parse(text));
    state.SetComplexityN(state.range(0));
}

// 16, 32 and 64 KB, with the growth fitted.
void sizes(benchmark::internal::Benchmark *run)
{
    run->RangeMultiplier(2)->Range(16, 64)->Unit(benchmark::kMillisecond)->Complexity();
}

} // namespace

BENCHMARK_CAPTURE(inlineMarkdown, openBrackets, QStringLiteral("["))->Apply(sizes);
BENCHMARK_CAPTURE(inlineMarkdown, openImages, QStringLiteral("!["))->Apply(sizes);
BENCHMARK_CAPTURE(inlineMarkdown, emphasisOpeners, QStringLiteral("*a "))->Apply(sizes);
BENCHMARK_CAPTURE(inlineMarkdown, underscoreOpeners, QStringLiteral("_a "))->Apply(sizes);
BENCHMARK_CAPTURE(inlineMarkdown, angleBrackets, QStringLiteral("<"))->Apply(sizes);
BENCHMARK_CAPTURE(inlineMarkdown, openDestinations, QStringLiteral("[a]("))->Apply(sizes);
BENCHMARK_CAPTURE(studyTable, spacesBeforeAPipe, QStringLiteral("|x"))->Apply(sizes);

BENCHMARK_MAIN();

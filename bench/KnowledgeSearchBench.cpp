// The library search on one keystroke: 2,000 entries with realistic bodies, tags, related
// questions and a structure of collections and sections. Goal: at most 10 ms per query.
// Run: build/release/bench/KnowledgeSearchBench
#include "core/library/KnowledgeSearch.h"
#include "core/library/KnowledgeSearchIndex.h"

#include "core/foundation/Uuid.h"

#include <benchmark/benchmark.h>

namespace {

using namespace brivane;

constexpr int entryCount = 2000;

LibraryStructure libraryStructure()
{
    LibraryStructure structure;
    QList<QUuid> order;
    for (int c = 0; c < 6; ++c) {
        const QUuid collection = newUuid();
        structure.collections.append(
            {collection, QStringLiteral("Collection %1").arg(c), std::nullopt, QStringLiteral("v")});
        for (int s = 0; s < 8; ++s)
            structure.sections.append({newUuid(), collection, QStringLiteral("Section %1.%2").arg(c).arg(s),
                std::nullopt, QStringLiteral("v")});
    }
    structure.entry_order = order;
    return structure;
}

QList<KnowledgeItem> knowledge(const LibraryStructure &structure)
{
    QList<KnowledgeItem> items;
    for (int i = 0; i < entryCount; ++i) {
        KnowledgeItem item
            = KnowledgeItem::make(QStringLiteral("Led the migration of service %1 to event sourcing").arg(i),
                QStringLiteral("Situation: the billing platform (%1) missed its latency goals. Task: cut p99 latency. "
                               "Action: split the monolith, introduced queues and réplicas, coached the team. Result: "
                               "p99 down 38%, on-call pages halved. ")
                    .repeated(4)
                    .arg(i),
                true);
        item.tags
            = QStringList {QStringLiteral("leadership"), QStringLiteral("backend"), QStringLiteral("tag%1").arg(i)};
        item.relatedQuestions = QStringList {
            QStringLiteral("Tell me about a hard migration."), QStringLiteral("How do you handle on-call load?")};
        if (i % 5 != 0)
            item.sectionID = structure.sections.at(i % structure.sections.size()).id;
        items.append(item);
    }
    return items;
}

void BM_SearchKeystroke(benchmark::State &state)
{
    const LibraryStructure structure = libraryStructure();
    const QList<KnowledgeItem> items = knowledge(structure);
    // A query typed letter by letter; the last ones match few entries.
    const QStringList queries {QStringLiteral("m"), QStringLiteral("mi"), QStringLiteral("mig"), QStringLiteral("migr"),
        QStringLiteral("Migration of service 1999")};
    qsizetype found = 0;
    for (auto _ : state) {
        for (const QString &query : queries)
            found += KnowledgeSearch::results(items, structure, query).size();
    }
    benchmark::DoNotOptimize(found);
    // Milliseconds per query.
    state.counters["per_keystroke_ms"] = benchmark::Counter(static_cast<double>(queries.size()) / 1000.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

// What the library page does per keystroke: the entries are folded once (when the list or
// the structure changes), each keystroke folds the query and scans.
void BM_SearchKeystrokeIndexed(benchmark::State &state)
{
    const LibraryStructure structure = libraryStructure();
    const QList<KnowledgeItem> items = knowledge(structure);
    const KnowledgeSearchIndex index(items, structure);
    const QStringList queries {QStringLiteral("m"), QStringLiteral("mi"), QStringLiteral("mig"), QStringLiteral("migr"),
        QStringLiteral("Migration of service 1999")};
    qsizetype found = 0;
    for (auto _ : state) {
        for (const QString &query : queries)
            found += index.results(query).size();
    }
    benchmark::DoNotOptimize(found);
    state.counters["per_keystroke_ms"] = benchmark::Counter(static_cast<double>(queries.size()) / 1000.0,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SearchKeystrokeIndexed)->Unit(benchmark::kMillisecond);

// Folding the 2,000 entries, once per change of the list or the structure.
void BM_SearchIndexBuild(benchmark::State &state)
{
    const LibraryStructure structure = libraryStructure();
    const QList<KnowledgeItem> items = knowledge(structure);
    for (auto _ : state) {
        KnowledgeSearchIndex index(items, structure);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_SearchIndexBuild)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// Writing a replica that holds 30 conversations of about 1 MB each: what the GUI thread
// pays for one persist() (the hand-off to the writer's worker), against serialising and
// writing the same replica on the calling thread, which is what the worker now does.

#include "app/account/CloudAccount.h"
#include "app/account/CloudStorage.h"
#include "platform/credentials/FakeCredentialStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace brivane;

namespace {

constexpr int conversations = 30;
constexpr qsizetype conversationBytes = 1'000'000;

// The application object and a private data folder for every benchmark of this program.
QTemporaryDir &environment()
{
    static int argc = 1;
    static char name[] = "ReplicaPersistBench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    return home;
}

CloudInterview conversation(int n)
{
    CloudInterview record;
    record.id = parseUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))).value();
    record.title = QStringLiteral("Conversation %1").arg(n);
    record.interviewed_on = QStringLiteral("2025-02-28");
    record.import_hash = QString(64, u'a');
    record.content.screenText = QString(conversationBytes, QChar(u'a' + n % 26));
    return record;
}

std::shared_ptr<CloudStorage> storage()
{
    return std::make_shared<CloudStorage>(std::make_shared<FakeCredentialStore>(), QStringLiteral("bench.account"));
}

void BM_SaveReplicaOnTheCallingThread(benchmark::State &state)
{
    environment();
    AccountReplica replica;
    for (int n = 0; n < conversations; ++n)
        replica.interviews.append(SyncedInterview {conversation(n), false, false});
    const auto files = storage();
    for (auto _ : state) {
        if (!files->saveReplica(replica, std::nullopt))
            state.SkipWithError("the write failed");
    }
}
BENCHMARK(BM_SaveReplicaOnTheCallingThread)->Unit(benchmark::kMillisecond);

void BM_PersistOnTheGuiThread(benchmark::State &state)
{
    environment();
    CloudAccount account({}, true, CloudAccount::defaultApi(), storage());
    for (int n = 0; n < conversations; ++n)
        account.saveInterview(conversation(n));
    int change = 0;
    for (auto _ : state) {
        // One change and its persist(), as an editing entry point makes them.
        account.saveLocalReview(ReviewState::uploading(conversation(++change % 2).id));
        state.PauseTiming();
        if (!QCoro::waitFor(account.persisted()))
            state.SkipWithError("the write failed");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PersistOnTheGuiThread)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

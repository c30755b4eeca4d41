/*
 * Keeps each conversation's insight-run analysis as a JSON file, doing all file work on a
 * SerialWorkQueue worker one job at a time. save and settle only queue jobs; the static *Now
 * functions do the work and can also be called directly. The queued jobs share one generations map
 * through a shared_ptr, which lets saveNow drop snapshots older than one already accepted. recover
 * runs recoverNow on the worker and posts the result back through m_context, so the awaiting
 * coroutine resumes on the thread that owns m_context.
 */
#include "app/insights/InsightJournal.h"

#include "core/async/OneShot.h"
#include "core/foundation/PrivateFiles.h"
#include "core/foundation/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <future>

namespace brivane {

InsightJournal::InsightJournal(QString root)
    : m_root(std::move(root))
    , m_context(std::make_unique<QObject>())
    , m_queue(std::make_unique<SerialWorkQueue>(QStringLiteral("insight journal")))
{ }

InsightJournal::~InsightJournal()
{
    m_queue.reset(); // runs what is queued, then joins
}

QString InsightJournal::folder(const QString &root, const QUuid &owner)
{
    return root + QStringLiteral("/accounts/") + uuidLower(owner) + QStringLiteral("/insight-runs");
}

QString InsightJournal::fileName(const QUuid &session)
{
    return uuidUpper(session) + QStringLiteral(".json");
}

void InsightJournal::save(SessionAnalysis analysis, QUuid owner, QUuid session, qint64 generation)
{
    // The lambda copies the shared_ptr, not the map, so every job reads and updates the same
    // accepted generations; the result is discarded.
    m_queue->submit([root = m_root, generations = m_generations, analysis = std::move(analysis), owner, session,
                        generation] { (void)saveNow(root, *generations, analysis, owner, session, generation); });
}

void InsightJournal::settle(Recovered recovered, QUuid owner)
{
    m_queue->submit([root = m_root, generations = m_generations, recovered = std::move(recovered), owner] {
        (void)settleNow(root, *generations, recovered, owner);
    });
}

std::expected<void, QString> InsightJournal::settleNow(
    const QString &root, QHash<QUuid, qint64> &generations, const Recovered &recovered, const QUuid &owner)
{
    // Only the exact uppercase name counts as the coordinator's own. Such a file is saved at
    // generation 0, which is dropped once any generation has been accepted for that conversation,
    // because the stored value is 0 or more.
    if (recovered.fileName == fileName(recovered.conversation))
        return saveNow(root, generations, recovered.analysis, owner, recovered.conversation, 0);
    // A file named in another case is never written by the coordinator's saves, so no newer
    // snapshot can be overtaken here. Rewriting it in place leaves one file per name: a
    // second copy under the other name would keep the unfinished one on offer.
    return write(folder(root, owner) + u'/' + recovered.fileName, recovered.analysis);
}

std::expected<void, QString> InsightJournal::write(const QString &path, const SessionAnalysis &analysis)
{
    if (auto made = ensurePrivateDirectory(QFileInfo(path).path()); !made)
        return std::unexpected(made.error());
    const auto bytes = encodeJson(analysis.toJson());
    if (!bytes)
        return std::unexpected(bytes.error().message);
    return writePrivateFileAtomically(path, *bytes);
}

std::expected<void, QString> InsightJournal::saveNow(const QString &root, QHash<QUuid, qint64> &generations,
    const SessionAnalysis &analysis, const QUuid &owner, const QUuid &session, qint64 generation)
{
    const auto known = generations.constFind(session);
    // With generation 5 stored, a save at 5 is dropped and one at 6 is written. For an unseen
    // session, negative generations are dropped and 0 or more are written.
    if (known != generations.cend() ? *known >= generation : generation < 0)
        return {};
    generations.insert(session, generation); // a failed write still uses up its generation
    return write(folder(root, owner) + u'/' + fileName(session), analysis);
}

std::expected<QList<InsightJournal::Recovered>, QString> InsightJournal::recoverNow(const QString &root, const QUuid &owner)
{
    const QString path = folder(root, owner);
    // A missing folder means no conversations, not an error.
    if (!QFileInfo::exists(path))
        return QList<Recovered> {};
    QDir directory(path);
    if (!directory.isReadable())
        return std::unexpected(QStringLiteral("The insight-runs folder could not be listed."));
    QList<Recovered> recovered;
    // Includes hidden and system files, in name order; files that cannot be opened or parsed are
    // skipped below.
    const QFileInfoList entries = directory.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.suffix() != QStringLiteral("json"))
            continue;
        const std::optional<QUuid> conversation = parseUuid(entry.completeBaseName());
        if (!conversation)
            continue;
        QFile file(entry.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        const auto json = parseJson(bytes);
        if (!json)
            continue;
        auto analysis = SessionAnalysis::fromJson(*json);
        if (!analysis)
            continue;
        bool unfinished = false;
        for (InsightRun &run : analysis->runs) {
            if (run.outcome)
                continue;
            unfinished = true;
            run.outcome = InsightOutcome::interrupted;
            run.reason = QStringLiteral("Application interrupted; last observed elapsed time only");
        }
        // Files whose runs all have outcomes are not offered.
        if (!unfinished)
            continue;
        // The report is rebuilt from the runs now marked interrupted.
        analysis->performance_report = InsightReport::of(analysis->runs);
        // Built from parts checked above: a UUID and "json", nothing that names another path.
        recovered.append(Recovered {*conversation, std::move(*analysis), entry.fileName()});
    }
    return recovered;
}

QCoro::Task<std::expected<QList<InsightJournal::Recovered>, QString>> InsightJournal::recover(QUuid owner)
{
    using Result = std::expected<QList<Recovered>, QString>;
    OneShot<Result> done;
    QObject *context = m_context.get(); // outlives every job: the queue is joined first
    m_queue->submit([root = m_root, owner, done, context] {
        Result result = recoverNow(root, owner);
        // The result is delivered on m_context's thread, where done is set.
        QMetaObject::invokeMethod(
            context, [done, result = std::move(result)] { done.set(result); }, Qt::QueuedConnection);
    });
    co_return co_await done;
}

void InsightJournal::waitUntilIdle()
{
    std::promise<void> idle;
    std::future<void> reached = idle.get_future();
    // The job sets the promise on this stack before wait returns, so idle outlives its only use.
    m_queue->submit([&idle] { idle.set_value(); });
    reached.wait();
}

} // namespace brivane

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

void InsightJournal::save(SessionAnalysis analysis, QUuid owner, QUuid session, qint64 generation)
{
    m_queue->submit([root = m_root, generations = m_generations, analysis = std::move(analysis), owner, session,
                        generation] { (void)saveNow(root, *generations, analysis, owner, session, generation); });
}

std::expected<void, QString> InsightJournal::saveNow(const QString &root, QHash<QUuid, qint64> &generations,
    const SessionAnalysis &analysis, const QUuid &owner, const QUuid &session, qint64 generation)
{
    const auto known = generations.constFind(session);
    if (known != generations.cend() ? *known >= generation : generation < 0)
        return {};
    generations.insert(session, generation); // a failed write still uses up its generation
    const QString directory = folder(root, owner);
    if (auto made = ensurePrivateDirectory(directory); !made)
        return std::unexpected(made.error());
    const auto bytes = encodeJson(analysis.toJson());
    if (!bytes)
        return std::unexpected(bytes.error().message);
    return writePrivateFileAtomically(directory + u'/' + uuidUpper(session) + QStringLiteral(".json"), *bytes);
}

std::expected<QList<InsightJournal::Recovered>, QString> InsightJournal::recoverNow(const QString &root, const QUuid &owner)
{
    const QString path = folder(root, owner);
    if (!QFileInfo::exists(path))
        return QList<Recovered> {};
    QDir directory(path);
    if (!directory.isReadable())
        return std::unexpected(QStringLiteral("The insight-runs folder could not be listed."));
    QList<Recovered> recovered;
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
        if (!unfinished)
            continue;
        analysis->performance_report = InsightReport::of(analysis->runs);
        recovered.append(Recovered {*conversation, std::move(*analysis)});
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
        QMetaObject::invokeMethod(
            context, [done, result = std::move(result)] { done.set(result); }, Qt::QueuedConnection);
    });
    co_return co_await done;
}

void InsightJournal::waitUntilIdle()
{
    std::promise<void> idle;
    std::future<void> reached = idle.get_future();
    m_queue->submit([&idle] { idle.set_value(); });
    reached.wait();
}

} // namespace brivane

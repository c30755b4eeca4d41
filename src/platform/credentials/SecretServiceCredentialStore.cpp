#include "platform/credentials/SecretServiceCredentialStore.h"

#include "core/async/OneShot.h"

#include <QObject>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace brivane {

namespace {

// What a finished job reported, copied out before the job goes.
struct JobEnd {
    bool finished = false; // false: the guard time ran out
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

// Starts a QtKeychain job and resumes once it has ended or the guard time ran out. The
// job deletes itself after it ended, also when it outlives the guard. The waiting
// coroutine is resumed on a later turn of the event loop, never inside the job's signal.
QCoro::Task<JobEnd> runToEnd(QKeychain::Job *job)
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    // Owns the posted resumptions: gone with this frame, they never run.
    const auto anchor = std::make_unique<QObject>();
    QObject *context = anchor.get();
    OneShot<JobEnd> ended;
    const auto deliver = [context, ended](JobEnd end) {
        QTimer::singleShot(0, context, [ended, end = std::move(end)] { ended.set(end); });
    };
    QObject::connect(job, &QKeychain::Job::finished, context, [deliver](QKeychain::Job *done) {
        JobEnd end {true, done->error(), {}};
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            end.data = read->binaryData();
        deliver(std::move(end));
    });
    QTimer::singleShot(SecretServiceCredentialStore::guardTimeoutMs, context, [deliver] { deliver(JobEnd {}); });
    job->start();
    co_return co_await ended;
}

CredentialStore::Result resultOf(const JobEnd &end)
{
    if (!end.finished)
        return {CredentialStore::Outcome::failed, QKeychain::OtherError};
    switch (end.error) {
    case QKeychain::NoError:
        return {CredentialStore::Outcome::ok, 0};
    case QKeychain::EntryNotFound:
        return {CredentialStore::Outcome::missing, 0};
    default:
        return {CredentialStore::Outcome::failed, static_cast<int>(end.error)};
    }
}

} // namespace

QCoro::Task<CredentialStore::Lookup> SecretServiceCredentialStore::read(QString service, QString account)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    auto running = runToEnd(job);
    const JobEnd end = co_await std::move(running);
    const Result result = resultOf(end);
    Lookup lookup {result.outcome, {}, result.code};
    if (result.outcome == Outcome::ok)
        lookup.data = end.data;
    co_return lookup;
}

QCoro::Task<CredentialStore::Result> SecretServiceCredentialStore::update(
    QString service, QString account, QByteArray data)
{
    // The Secret Service has no "update only": look the item up first so a missing item
    // is reported as such and the caller decides to create it.
    auto reading = read(service, account);
    const Lookup existing = co_await std::move(reading);
    if (existing.outcome != Outcome::ok)
        co_return Result {existing.outcome, existing.code};
    auto writing = add(std::move(service), std::move(account), std::move(data));
    co_return co_await std::move(writing);
}

QCoro::Task<CredentialStore::Result> SecretServiceCredentialStore::add(
    QString service, QString account, QByteArray data)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setBinaryData(data);
    auto running = runToEnd(job);
    const Result result = resultOf(co_await std::move(running));
    // Writing never reports a missing item; treat anything but success as a failure.
    if (result.outcome == Outcome::missing)
        co_return Result {Outcome::failed, QKeychain::EntryNotFound};
    co_return result;
}

QCoro::Task<CredentialStore::Result> SecretServiceCredentialStore::remove(QString service, QString account)
{
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    auto running = runToEnd(job);
    co_return resultOf(co_await std::move(running));
}

} // namespace brivane

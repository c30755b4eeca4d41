#include "platform/credentials/SecretServiceCredentialStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace brivane {

namespace {

// Runs a QtKeychain job to its end. The store's interface is synchronous, so the job's
// D-Bus exchange is awaited in a local event loop that takes no user input.
// Returns false when the guard time ran out; the job then deletes itself when it ends.
bool runToEnd(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!finished) {
        guard.start(SecretServiceCredentialStore::guardTimeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!finished) {
        QObject::disconnect(job, nullptr, &loop, nullptr);
        job->setAutoDelete(true);
    }
    return finished;
}

CredentialStore::Result resultOf(QKeychain::Job *job, bool finished)
{
    if (!finished)
        return {CredentialStore::Outcome::failed, QKeychain::OtherError};
    switch (job->error()) {
    case QKeychain::NoError:
        return {CredentialStore::Outcome::ok, 0};
    case QKeychain::EntryNotFound:
        return {CredentialStore::Outcome::missing, 0};
    default:
        return {CredentialStore::Outcome::failed, static_cast<int>(job->error())};
    }
}

template <class Job> struct OwnedJob {
    explicit OwnedJob(const QString &service, const QString &account)
        : job(new Job(service))
    {
        job->setKey(account);
    }
    ~OwnedJob()
    {
        if (!job->autoDelete())
            delete job;
    }
    OwnedJob(const OwnedJob &) = delete;
    OwnedJob &operator=(const OwnedJob &) = delete;

    Job *job;
};

} // namespace

CredentialStore::Lookup SecretServiceCredentialStore::read(const QString &service, const QString &account)
{
    OwnedJob<QKeychain::ReadPasswordJob> read(service, account);
    const bool finished = runToEnd(read.job);
    const Result result = resultOf(read.job, finished);
    Lookup lookup {result.outcome, {}, result.code};
    if (result.outcome == Outcome::ok)
        lookup.data = read.job->binaryData();
    return lookup;
}

CredentialStore::Result SecretServiceCredentialStore::update(
    const QString &service, const QString &account, const QByteArray &data)
{
    // The Secret Service has no "update only": look the item up first so a missing item
    // is reported as such and the caller decides to create it.
    const Lookup existing = read(service, account);
    if (existing.outcome != Outcome::ok)
        return {existing.outcome, existing.code};
    return add(service, account, data);
}

CredentialStore::Result SecretServiceCredentialStore::add(
    const QString &service, const QString &account, const QByteArray &data)
{
    OwnedJob<QKeychain::WritePasswordJob> write(service, account);
    write.job->setBinaryData(data);
    const bool finished = runToEnd(write.job);
    const Result result = resultOf(write.job, finished);
    // Writing never reports a missing item; treat anything but success as a failure.
    if (result.outcome == Outcome::missing)
        return {Outcome::failed, QKeychain::EntryNotFound};
    return result;
}

CredentialStore::Result SecretServiceCredentialStore::remove(const QString &service, const QString &account)
{
    OwnedJob<QKeychain::DeletePasswordJob> remove(service, account);
    const bool finished = runToEnd(remove.job);
    return resultOf(remove.job, finished);
}

} // namespace brivane

/*
 * Tests the storage that keeps the cloud sign-in as one item in a credential store and keeps one
 * replica file per owner on disk. A fake credential store records which operations ran and can be
 * set to fail with a given code. The tests use it to check the call sequence of each save and the
 * exact wording of each failure, including failures that must leave the stored item in place.
 * Replica tests check file paths, permission bits, the guest as a separate owner, and that a file
 * that does not decode is left untouched. A last test repeats the credential round trip against
 * the real Secret Service when one is available.
 */
#include "app/account/CloudStorage.h"
#include "core/foundation/BuildConfig.h"
#include "core/foundation/PrivateFiles.h"
#include "platform/credentials/FakeCredentialStore.h"
#include "platform/credentials/SecretServiceCredentialStore.h"

#include "FileChecks.h"
#include "support/AsyncTest.h"
#include "support/TestServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;
using namespace brivane::test;

namespace cloud_storage_test {

// The service name passed to the storage in most tests; the fake store is read at this name
// directly.
const QString service = u"org.example.test.account"_qs;
// The account name under which the storage keeps its single item; the tests look the item up at
// this name.
const QString account = u"supabase-session"_qs;
// One fixed user, so replica paths and stored credentials can be compared with literal text.
const QUuid user = parseUuid(u"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D").value();

CloudCredential credential()
{
    return CloudCredential {u"access"_qs, u"refresh"_qs, 1'700'000'000.5, CloudUser {user, u"a@example.com"_qs}};
}

// Runs a storage call to its end.
template <class T> T wait(QCoro::Task<T> task)
{
    // runTask gives an empty optional when the task does not finish. value() then throws, so the
    // test fails instead of going on without a result.
    return runTask(std::move(task)).value();
}

QString text(const std::expected<void, AppError> &result)
{
    // Turns a save result into one string, so a success and every failure message can be checked
    // with a single EXPECT_EQ.
    return result ? u"ok"_qs : result.error().description();
}

TEST(CloudStorage, CredentialIsOneItemUpdatedOrAdded)
{
    auto store = std::make_shared<FakeCredentialStore>();
    CloudStorage storage(store, service);

    // An empty store reads as success holding no credential, not as an error.
    auto read = wait(storage.readCredential());
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->has_value());
    EXPECT_EQ(text(wait(storage.saveCredential(std::nullopt))), u"ok"_qs); // removing nothing succeeds

    store->calls.clear();
    ASSERT_EQ(text(wait(storage.saveCredential(credential()))), u"ok"_qs);
    // On the first save no item exists, so the storage tries an update and then falls back to an
    // add.
    EXPECT_EQ(store->calls, (QStringList {u"update"_qs, u"add"_qs}));
    const auto stored = CloudCredential::fromJson(parseJson(store->item(service, account).value()).value());
    EXPECT_EQ(stored.value(), credential());

    store->calls.clear();
    CloudCredential renewed = credential();
    renewed.access_token = u"access-2"_qs;
    ASSERT_EQ(text(wait(storage.saveCredential(renewed))), u"ok"_qs);
    // When the item already exists, the update alone suffices and no add follows.
    EXPECT_EQ(store->calls, QStringList {u"update"_qs});
    EXPECT_EQ(wait(storage.readCredential()).value(), renewed);

    ASSERT_EQ(text(wait(storage.saveCredential(std::nullopt))), u"ok"_qs);
    // Saving nullopt deletes the item.
    EXPECT_FALSE(store->item(service, account).has_value());

    // Built with its defaults, the storage reads the item where the build's prefix puts it.
    store->setItem(BuildConfig::domainPrefix() + u".account"_qs, account, encodeJson(credential().toJson()).value());
    // Built without a service name, the storage uses the build's domain prefix followed by
    // ".account".
    CloudStorage defaults(store);
    EXPECT_EQ(wait(defaults.readCredential()).value(), credential());
}

TEST(CloudStorage, CredentialStoreFailuresCarryTheirCode)
{
    auto store = std::make_shared<FakeCredentialStore>();
    CloudStorage storage(store, service);

    // The fake read fails with this code, and the storage puts the code into its message
    // unchanged.
    store->failRead = -25300;
    EXPECT_EQ(wait(storage.readCredential()).error().description(),
        u"Could not read your sign-in from the keyring (-25300). Unlock your computer and retry."_qs);
    store->failRead.reset();
    // An empty stored value is reported as a keyring read failure with code 0, not as a decoding
    // error.
    store->setItem(service, account, QByteArray());
    EXPECT_EQ(wait(storage.readCredential()).error().description(),
        u"Could not read your sign-in from the keyring (0). Unlock your computer and retry."_qs);

    // A failed update is reported with the update's own code; no add is attempted in its place.
    store->failUpdate = 7;
    EXPECT_EQ(text(wait(storage.saveCredential(credential()))), u"The keyring could not update your sign-in (7)."_qs);
    store->failUpdate.reset();
    store->failRemove = 3;
    EXPECT_EQ(text(wait(storage.saveCredential(std::nullopt))), u"The keyring could not remove your sign-in (3)."_qs);
    ASSERT_TRUE(store->item(service, account).has_value()); // still there after the failed removal
    store->failRemove.reset();
    ASSERT_EQ(text(wait(storage.saveCredential(std::nullopt))), u"ok"_qs);
    // After the successful removal no item exists, so the save reaches the add. Making the add
    // fail shows the add's message.
    store->failAdd = 5;
    EXPECT_EQ(text(wait(storage.saveCredential(credential()))), u"The keyring could not save your sign-in (5)."_qs);

    // A stored value that does not decode reports the decoder's failure and stays.
    store->failAdd.reset();
    store->setItem(service, account, "{\"access_token\":1}");
    const auto broken = wait(storage.readCredential());
    ASSERT_FALSE(broken.has_value());
    // The decoder's wording does not mention the keyring, which tells it apart from store
    // failures.
    EXPECT_FALSE(broken.error().description().contains(u"keyring"_qs));
    EXPECT_EQ(store->item(service, account), QByteArray("{\"access_token\":1}"));
}

TEST(CloudStorage, ReplicaFilesPerOwner)
{
    CloudStorage storage(std::make_shared<FakeCredentialStore>(), service);
    const QString owner = CloudStorage::replicaPath(user);
    // The owner's folder is named after the UUID in lower case, under accounts in the data root.
    EXPECT_EQ(owner, applicationDataRoot() + u"/accounts/0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d/replica.json"_qs);
    // With no user, the replica belongs to the guest folder.
    EXPECT_EQ(CloudStorage::replicaPath(std::nullopt), applicationDataRoot() + u"/accounts/guest/replica.json"_qs);

    // No file: an empty replica, and nothing is created.
    EXPECT_EQ(storage.readReplica(user).value(), AccountReplica {});
    // Reading a missing replica creates nothing, not even the data root.
    EXPECT_FALSE(QFileInfo::exists(applicationDataRoot()));

    AccountReplica replica;
    replica.readReviews = QSet<QUuid> {user};
    replica.libraryStructure = LibraryStructure {};
    ASSERT_TRUE(storage.saveReplica(replica, user).has_value());
    // Saving creates the file as owner read/write only.
    EXPECT_EQ(modeOf(owner), 0600);
    // Each folder on the way to the file is created as owner-only.
    EXPECT_EQ(modeOf(QFileInfo(owner).path()), 0700);
    EXPECT_EQ(modeOf(applicationDataRoot() + u"/accounts"_qs), 0700);
    EXPECT_EQ(modeOf(applicationDataRoot()), 0700);
    EXPECT_EQ(storage.readReplica(user).value(), replica);
    EXPECT_EQ(storage.readReplica(std::nullopt).value(), AccountReplica {}); // the guest is another owner

    // A file that does not decode is reported and left byte for byte.
    writeFile(owner, "{\"knowledge\":{\"entries\":[]}}");
    // The stored file is valid JSON, but it does not decode as a replica.
    const auto broken = storage.readReplica(user);
    ASSERT_FALSE(broken.has_value());
    EXPECT_FALSE(broken.error().description().isEmpty());
    EXPECT_EQ(contentsOf(owner), QByteArray("{\"knowledge\":{\"entries\":[]}}"));
}

TEST(CloudStorage, CredentialInTheRealSecretService)
{
    // Depends on a running Secret Service; the macro uses secretServiceUnavailable() to decide
    // whether the test can go on.
    BRIVANE_REQUIRE_SERVICE(secretServiceUnavailable());
    // The process id in the service name keeps separate test runs from sharing one real keyring
    // item.
    const QString realService = u"org.brivane.test.%1.account"_qs.arg(QCoreApplication::applicationPid());
    CloudStorage storage(std::make_shared<SecretServiceCredentialStore>(), realService);
    // Clearing first removes anything left under this name, so the first read starts from nothing.
    ASSERT_EQ(text(wait(storage.saveCredential(std::nullopt))), u"ok"_qs);
    EXPECT_FALSE(wait(storage.readCredential()).value().has_value());

    ASSERT_EQ(text(wait(storage.saveCredential(credential()))), u"ok"_qs);
    EXPECT_EQ(wait(storage.readCredential()).value(), credential());
    CloudCredential renewed = credential();
    // Dropping the email checks that the real store replaces the whole item, not just the token.
    renewed.user.email.reset();
    ASSERT_EQ(text(wait(storage.saveCredential(renewed))), u"ok"_qs);
    EXPECT_EQ(wait(storage.readCredential()).value(), renewed);

    ASSERT_EQ(text(wait(storage.saveCredential(std::nullopt))), u"ok"_qs);
    EXPECT_FALSE(wait(storage.readCredential()).value().has_value());
}

} // namespace cloud_storage_test

#include "core/sync/AccountReplica.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace {

QUuid id(int n)
{
    return parseUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))).value();
}

CloudInterview record(int n, const QString &title = QStringLiteral("Local"))
{
    CloudInterview r;
    r.id = id(n);
    r.title = title;
    r.interviewed_on = u"2025-01-01"_qs;
    return r;
}

QList<QUuid> ids(const AccountReplica &replica)
{
    QList<QUuid> out;
    for (const SyncedInterview &entry : replica.interviews)
        out.append(entry.id());
    return out;
}

} // namespace

TEST(AccountReplica, MinimalFileReadsWithEveryOptionalAbsent)
{
    const auto replica = AccountReplica::fromJson(parseJson(R"({"knowledge":{"entries":[]},"interviews":[],
        "reviews":null,"readReviews":null,"extra":true})")
                                                      .value());
    ASSERT_TRUE(replica.has_value()) << replica.error().message.toStdString();
    EXPECT_EQ(*replica, AccountReplica {});
    QStringList keys = replica->toJson().keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList {u"interviews"_qs, u"knowledge"_qs}));

    for (const char *bad : {R"({"knowledge":{"entries":[]}})", R"({"knowledge":{"entries":[]},"interviews":null})",
             R"({"knowledge":{"entries":[{"record":{"id":"00000000-0000-4000-8000-000000000001",
                                "title":"t","body":"b"},"dirty":false,"selected":true}]},"interviews":[]})",
             R"({"knowledge":{"entries":[]},"interviews":[],"readReviews":["nope"]})"}) {
        EXPECT_FALSE(AccountReplica::fromJson(parseJson(bad).value()).has_value()) << bad;
    }
}

TEST(AccountReplica, FullReplicaRoundTripsAndSetsCollapseDuplicates)
{
    AccountReplica replica;
    replica.interviews = {{record(1), true, false}};
    replica.reviews = QList<ReviewState> {ReviewState::uploading(id(1)),
        ReviewState {id(2), u"ready"_qs, 3, 3, std::nullopt, u"2026-10-02T14:05:09Z"_qs, std::nullopt}};
    replica.readReviews = QSet<QUuid> {id(1), id(2)};
    replica.importedGuestIDs = QSet<QUuid> {};
    replica.importedGuestHistoryIDs = QSet<QUuid> {id(3)};
    replica.libraryStructure = LibraryStructure {};
    replica.modelPreferences = ModelPreferences {};
    const auto back = AccountReplica::fromJson(parseJson(encodeJson(replica.toJson()).value()).value());
    ASSERT_TRUE(back.has_value()) << back.error().message.toStdString();
    EXPECT_EQ(*back, replica);

    const auto duplicated = AccountReplica::fromJson(parseJson(R"({"knowledge":{"entries":[]},"interviews":[],
        "readReviews":["00000000-0000-4000-8000-000000000001","00000000-0000-4000-8000-000000000001"]})")
                                                         .value());
    EXPECT_EQ(duplicated.value().readReviews, QSet<QUuid> {id(1)});
}

TEST(AccountReplica, ReconcileHistoryLetsTheBackendWin)
{
    AccountReplica replica;
    replica.interviews = {
        {record(1), true, false}, // uploaded, gone from the backend: removed
        {record(2), false, false}, // never uploaded, not listed: kept
        {record(3), false, true}, // not uploaded, row arrives: replaced, pendingDelete kept
        {record(4), true, true}, // uploaded and marked for deletion, still listed: stays marked
        {record(5), true, true}, // uploaded and marked, gone: removed
    };
    replica.reconcileHistory(
        {record(7, u"New A"_qs), record(3, u"Backend"_qs), record(4, u"Backend"_qs), record(6, u"New B"_qs)});
    EXPECT_EQ(ids(replica), (QList<QUuid> {id(2), id(3), id(4), id(7), id(6)}));
    EXPECT_EQ(replica.interviews[1].record.title, u"Backend"_qs);
    EXPECT_TRUE(replica.interviews[1].uploaded);
    EXPECT_TRUE(replica.interviews[1].pendingDelete);
    EXPECT_TRUE(replica.interviews[2].pendingDelete);
    EXPECT_FALSE(replica.interviews[0].uploaded);
    EXPECT_TRUE(replica.interviews[3].uploaded);
    EXPECT_FALSE(replica.interviews[3].pendingDelete);

    replica.reconcileHistory({});
    EXPECT_EQ(ids(replica), QList<QUuid> {id(2)});
}

/*
 * Tests the account replica's JSON form and its two merges with backend lists. fromJson must read
 * files whose optional keys are absent or null, and must reject files that lack required keys;
 * toJson writes optional keys only when they are set. reconcileHistory replaces or drops synced
 * interviews according to the backend list. reconcileReviews merges the review service's list with
 * the stored states and read marks. Helpers build interviews, review states and uploaded entries
 * from small numbers, so each expectation can name its records by id(n).
 */
#include "core/sync/AccountReplica.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace account_replica_test {

// Builds a version-4-shaped UUID whose last group is n zero-padded to twelve digits, so id(1) ends
// in 000000000001; value() stops the test if parsing fails.
QUuid id(int n)
{
    return parseUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))).value();
}

// A minimal interview row with only id, title and a fixed interview date set, so rows differ by id
// and title alone.
CloudInterview record(int n, const QString &title = QStringLiteral("Local"))
{
    CloudInterview r;
    r.id = id(n);
    r.title = title;
    r.interviewed_on = u"2025-01-01"_qs;
    return r;
}

// Returns the interview ids in list order, so a reconcile result can be compared as one ordered
// list.
QList<QUuid> ids(const AccountReplica &replica)
{
    QList<QUuid> out;
    for (const SyncedInterview &entry : replica.interviews)
        out.append(entry.id());
    return out;
}

TEST(AccountReplica, MinimalFileReadsWithEveryOptionalAbsent)
{
    // Null reviews and readReviews read as absent, and the unknown key extra is skipped rather
    // than rejected.
    const auto replica = AccountReplica::fromJson(parseJson(R"({"knowledge":{"entries":[]},"interviews":[],
        "reviews":null,"readReviews":null,"extra":true})")
                                                      .value());
    ASSERT_TRUE(replica.has_value()) << replica.error().message.toStdString();
    EXPECT_EQ(*replica, AccountReplica {});
    // Unset optionals are left out when writing, so only the two required keys remain.
    QStringList keys = replica->toJson().keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList {u"interviews"_qs, u"knowledge"_qs}));

    // Each string must fail to read: interviews missing, interviews null, a knowledge record
    // without a category, and a read mark that is not a UUID.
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
    // An empty set is set on purpose: the round trip must keep it distinct from an absent one, or
    // the equality check below would fail.
    replica.importedGuestIDs = QSet<QUuid> {};
    replica.importedGuestHistoryIDs = QSet<QUuid> {id(3)};
    replica.libraryStructure = LibraryStructure {};
    replica.modelPreferences = ModelPreferences {};
    // The round trip goes through encoded bytes and a fresh parse, so the written text itself must
    // read back equal.
    const auto back = AccountReplica::fromJson(parseJson(encodeJson(replica.toJson()).value()).value());
    ASSERT_TRUE(back.has_value()) << back.error().message.toStdString();
    EXPECT_EQ(*back, replica);

    // The same id appears twice in readReviews; it reads as one set member instead of failing.
    const auto duplicated = AccountReplica::fromJson(parseJson(R"({"knowledge":{"entries":[]},"interviews":[],
        "readReviews":["00000000-0000-4000-8000-000000000001","00000000-0000-4000-8000-000000000001"]})")
                                                         .value());
    EXPECT_EQ(duplicated.value().readReviews, QSet<QUuid> {id(1)});
}

TEST(AccountReplica, ReconcileHistoryLetsTheBackendWin)
{
    // Each entry is {record, uploaded, pendingDelete}, and the inline notes give the expected fate
    // of each.
    AccountReplica replica;
    replica.interviews = {
        {record(1), true, false}, // uploaded, gone from the backend: removed
        {record(2), false, false}, // never uploaded, not listed: kept
        {record(3), false, true}, // not uploaded, row arrives: replaced, pendingDelete kept
        {record(4), true, true}, // uploaded and marked for deletion, still listed: stays marked
        {record(5), true, true}, // uploaded and marked, gone: removed
    };
    // The backend lists rows in the order 7, 3, 4, 6.
    replica.reconcileHistory(
        {record(7, u"New A"_qs), record(3, u"Backend"_qs), record(4, u"Backend"_qs), record(6, u"New B"_qs)});
    // Local survivors keep their order (2, 3, 4), and backend rows not held locally follow in
    // backend order (7, 6).
    EXPECT_EQ(ids(replica), (QList<QUuid> {id(2), id(3), id(4), id(7), id(6)}));
    EXPECT_EQ(replica.interviews[1].record.title, u"Backend"_qs);
    EXPECT_TRUE(replica.interviews[1].uploaded);
    EXPECT_TRUE(replica.interviews[1].pendingDelete);
    EXPECT_TRUE(replica.interviews[2].pendingDelete);
    // Index 0 is id 2, which was never uploaded and stays local-only. Index 3 is id 7, taken from
    // the backend as uploaded and not marked for deletion.
    EXPECT_FALSE(replica.interviews[0].uploaded);
    EXPECT_TRUE(replica.interviews[3].uploaded);
    EXPECT_FALSE(replica.interviews[3].pendingDelete);

    // Ids 3 and 4 are now uploaded, so an empty backend list removes them and leaves only the
    // never-uploaded id 2.
    replica.reconcileHistory({});
    EXPECT_EQ(ids(replica), QList<QUuid> {id(2)});
}

// The mark of a record saved again after an older version went up: an optional key, so
// files of either kind read, and a download leaves the marked record to be sent.
TEST(AccountReplica, ARecordNewerThanTheBackendKeepsItsPlaceAndItsMark)
{
    // %1 takes the encoded record at once, and %2 is kept open so each case can append its own
    // optional key.
    const QString entry = uR"({"record":%1,"uploaded":false,"pendingDelete":false%2})"_qs.arg(
        QString::fromUtf8(encodeJson(record(1).toJson()).value()));
    // Each case gives the text added after pendingDelete and the flag expected on reading, with
    // nullopt where fromJson must fail.
    const struct {
        QString extra;
        std::optional<bool> mark;
    } reads[] = {{QString(), false}, {u",\"newerThanBackend\":null"_qs, false},
        {u",\"newerThanBackend\":true"_qs, true}, {u",\"newerThanBackend\":1"_qs, std::nullopt}};
    for (const auto &c : reads) {
        // arg fills %2, the lowest marker left after %1 was filled.
        const auto read = SyncedInterview::fromJson(parseJson(entry.arg(c.extra).toUtf8()).value());
        // Wraps the result so that a failed read compares as nullopt against the expected mark.
        EXPECT_EQ(read ? std::optional(read->newerThanBackend) : std::nullopt, c.mark) << c.extra.toStdString();
    }
    SyncedInterview marked {record(1), false, false};
    // A false mark is omitted when writing, which matches how an absent key reads.
    EXPECT_FALSE(marked.toJson().contains(u"newerThanBackend"_qs));
    marked.newerThanBackend = true;
    EXPECT_EQ(SyncedInterview::fromJson(marked.toJson()).value(), marked);

    AccountReplica replica;
    replica.interviews = {marked, {record(2), false, false}};
    // The backend lists both ids, but only the unmarked entry takes the backend row.
    replica.reconcileHistory({record(1, u"Backend"_qs), record(2, u"Backend"_qs)});
    // The marked entry stays exactly as it was, still not uploaded and still marked, so it remains
    // to be sent.
    EXPECT_EQ(replica.interviews[0], marked);
    EXPECT_EQ(replica.interviews[1].record.title, u"Backend"_qs);
    EXPECT_TRUE(replica.interviews[1].uploaded);
}

// Review reports are told apart only by their creation text, so an expectation can show which
// side's report survived.
SessionReview report(const QString &made)
{
    SessionReview review;
    review.rubric_version = u"v1"_qs;
    review.created_at = made;
    return review;
}

// The fourth ReviewState field is fixed at 3 for every review built here; only state, completed
// count, read time and result vary.
ReviewState review(int n, const QString &state, qint64 completed, std::optional<SessionReview> result = std::nullopt,
    std::optional<QString> readAt = std::nullopt)
{
    return ReviewState {id(n), state, completed, 3, std::nullopt, std::move(readAt), std::move(result)};
}

// An interview the backend has accepted, optionally marked for deletion.
SyncedInterview kept(int n, bool pendingDelete = false)
{
    return SyncedInterview {record(n), true, pendingDelete};
}

// One reconcileReviews case. It holds the stored reviews, history and read marks before the call,
// the service's listed states, and then the reviews and read marks expected after.
struct ReviewMergeCase {
    const char *name;
    std::optional<QList<ReviewState>> stored;
    QList<SyncedInterview> history;
    std::optional<QSet<QUuid>> read;
    QList<ReviewState> listed;
    QList<ReviewState> reviews;
    QSet<QUuid> readAfter;
};

TEST(AccountReplica, ReconcileReviewsTakesTheServiceListAndKeepsWhatItCannotKnow)
{
    // The two reports differ only in creation text, so a kept stored report can be told apart from
    // a service report.
    const SessionReview mine = report(u"mine"_qs), theirs = report(u"theirs"_qs);
    // A stored report survives only when the listed state and completed count both match the
    // stored ones. Unlisted stored states follow the listed ones in stored order, not history
    // order, but only while their interview is in history and not marked for deletion. A read mark
    // survives only for a listed review that has no read time.
    const QList<ReviewMergeCase> cases {
        {"nothing stored", std::nullopt, {}, std::nullopt, {review(1, u"running"_qs, 2)},
            {review(1, u"running"_qs, 2)}, {}},
        {"same progress keeps the stored report", QList {review(1, u"running"_qs, 2, mine)}, {}, std::nullopt,
            {review(1, u"running"_qs, 2, theirs)}, {review(1, u"running"_qs, 2, mine)}, {}},
        {"another state drops it", QList {review(1, u"running"_qs, 3, mine)}, {}, std::nullopt,
            {review(1, u"ready"_qs, 3)}, {review(1, u"ready"_qs, 3)}, {}},
        {"another count drops it", QList {review(1, u"running"_qs, 1, mine)}, {}, std::nullopt,
            {review(1, u"running"_qs, 2)}, {review(1, u"running"_qs, 2)}, {}},
        {"the service's result is never kept", std::nullopt, {}, std::nullopt, {review(1, u"ready"_qs, 3, theirs)},
            {review(1, u"ready"_qs, 3)}, {}},
        {"unlisted states follow in stored order while their conversation stays",
            QList {review(4, u"local"_qs, 0, mine), review(1, u"running"_qs, 1), review(5, u"uploading"_qs, 0)},
            {kept(5), kept(4)}, std::nullopt, {review(1, u"ready"_qs, 3)},
            {review(1, u"ready"_qs, 3), review(4, u"local"_qs, 0, mine), review(5, u"uploading"_qs, 0)}, {}},
        {"unlisted states of deleted or unknown conversations go",
            QList {review(2, u"local"_qs, 0, mine), review(3, u"local"_qs, 0)}, {kept(2, true)}, std::nullopt, {},
            {}, {}},
        {"read marks stay only while listed unread", std::nullopt, {}, QSet<QUuid> {id(1), id(2), id(3)},
            {review(1, u"ready"_qs, 3), review(2, u"ready"_qs, 3, std::nullopt, u"2025-01-02T00:00:00Z"_qs)},
            {review(1, u"ready"_qs, 3), review(2, u"ready"_qs, 3, std::nullopt, u"2025-01-02T00:00:00Z"_qs)},
            {id(1)}},
    };
    for (const ReviewMergeCase &c : cases) {
        AccountReplica replica;
        replica.reviews = c.stored;
        replica.interviews = c.history;
        replica.readReviews = c.read;
        // Keeps a snapshot of the history before the merge, to check that reconciling reviews
        // leaves interviews untouched.
        const QList<SyncedInterview> history = replica.interviews;
        replica.reconcileReviews(c.listed);
        EXPECT_EQ(replica.reviews, std::optional(c.reviews)) << c.name;
        // Where no read marks were stored, the expected result is an empty set rather than absent,
        // because the merge sets readReviews even when it started absent.
        EXPECT_EQ(replica.readReviews, std::optional(c.readAfter)) << c.name;
        EXPECT_EQ(replica.interviews, history) << c.name;
    }
}

} // namespace account_replica_test

/*
 * Checks that a session review view backed by the signed-in account shows two texts when the
 * review fetch gets a server error: first the label of the locally saved uploading state, then the
 * account's failure text.
 */
#include "app/review/AccountReviewSource.h"
#include "app/review/SessionReviewView.h"
#include "support/AccountHarness.h"

#include <gtest/gtest.h>

namespace brivane::test {
namespace account_review_view_test {

class AccountReviewView : public AccountHarness
{
protected:
    void SetUp() override
    {
        // Each test starts from a harness built with default options, with alice signed in and
        // settled.
        make({}).start();
        signInAndSettle(alice);
    }
};

TEST_F(AccountReviewView, AReviewThatFailsToLoadShowsTheAccountText)
{
    const QUuid id = numbered(40);
    account->saveLocalReview(ReviewState::uploading(id));
    server.enqueue("GET", FakeReviewService::reviewPath(id), FakeHttpReply::json(500, QJsonObject()));
    AccountReviewSource source(account.get());
    SessionReviewView view(id, std::nullopt, &source);
    view.show();
    // The account's status text becomes non-empty only once the failed load has reported.
    ASSERT_TRUE(waitUntil([&] { return !account->reviewStatus().isEmpty(); }));
    EXPECT_EQ(view.shownTexts().last(), QStringLiteral("Report is temporarily unavailable."));
    EXPECT_EQ(view.shownTexts().first(), ReviewState::uploading(id).label());
}

} // namespace
} // namespace brivane::test

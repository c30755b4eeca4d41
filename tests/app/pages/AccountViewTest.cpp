/*
 * Drives an AccountView over a SessionModel through the pages harness. It checks which parts the
 * view shows when the account is signed out, signed in, in need of a new login or blocked, and
 * what its buttons do. Each test builds a model with makeModel, signedIn or loginRequired, opens
 * the view through open, then clicks or types. It waits for asynchronous account work with
 * waitUntil or settleAccount before checking results. Pages the view opens land in the fake
 * opener's urls.opened list instead of a browser.
 */
#include "app/accountview/AccountView.h"
#include "app/accountview/AccountSignInForm.h"
#include "app/accountview/SignInView.h"
#include "app/accountview/SyncStatus.h"
#include "app/accountview/WebWorkspace.h"

#include "PagesHarness.h"

#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace brivane;
using namespace brivane::test;

namespace account_view_test {

class AccountViewTest : public PagesHarness
{
protected:
    // Passes the model's account, the blocked flag, whether the view draws its own heading, and
    // the fake URL opener. show keeps the view as the harness page, so the returned reference
    // stays valid until teardown or page.reset.
    AccountView &open(SessionModel &m, bool blocked = false, bool showsHeading = false)
    {
        return show(std::make_unique<AccountView>(&m.account(), blocked, showsHeading, &urls));
    }
};

TEST_F(AccountViewTest, SignedOutShowsOnlyTheForm)
{
    AccountView &view = open(makeModel(), false, true);
    EXPECT_TRUE(view.heading()->isVisible());
    EXPECT_FALSE(view.signedInBox()->isVisible());
    EXPECT_FALSE(view.localContentBox()->isVisible());
    EXPECT_FALSE(view.syncStatus()->isVisible());
    EXPECT_TRUE(view.form()->isVisible());
    EXPECT_EQ(view.form()->heading()->text(), u"Log in"_qs);
    EXPECT_FALSE(view.blockedNote()->isVisible());
    EXPECT_FALSE(view.messageRow()->isVisible());
    // The invitation is built from WebWorkspace().host(), so the expected text follows the default
    // service URL instead of a fixed host.
    EXPECT_TRUE(
        visibleTexts().contains(u"Use the same account on "_qs + WebWorkspace().host() + u" and this computer."_qs));
}

TEST_F(AccountViewTest, SignedInShowsTheAccountAndItsSync)
{
    SessionModel &m = signedIn();
    AccountView &view = open(m);
    // No heading was asked for, so the pointer itself is null, not a hidden label; calling
    // isVisible on it here would crash.
    EXPECT_FALSE(view.heading());
    EXPECT_TRUE(view.signedInBox()->isVisible());
    EXPECT_TRUE(view.localContentBox()->isVisible());
    EXPECT_FALSE(view.form()->isVisible());
    EXPECT_EQ(view.userLabel()->text(), u"alice@example.com"_qs);
    // The label mirrors the account's own status string, so the test holds whatever wording the
    // account produces.
    EXPECT_EQ(view.syncStatus()->text(), m.account().status());
    EXPECT_EQ(view.syncStatus()->symbol(), u"icloud"_qs);
    // Settling after sign-in must have recorded a sync time; the last-sync label checks below
    // depend on it.
    ASSERT_TRUE(m.account().lastSync().has_value());
    EXPECT_TRUE(view.lastSyncLabel()->isVisible());
    EXPECT_TRUE(view.lastSyncLabel()->text().startsWith(u"Last synced "_qs));
    EXPECT_EQ(view.syncButton()->text(), u"Sync now"_qs);
    EXPECT_TRUE(view.syncButton()->isEnabled());
    EXPECT_TRUE(view.signOutButton()->isEnabled());
    EXPECT_TRUE(view.copyButton()->isEnabled());

    // Sync now starts a pass; its buttons follow the account while it runs.
    click(view.syncButton());
    // The click starts the pass at once, so syncing() is true before any waiting. While the pass
    // runs, sync, sign-out and copy are all disabled and the status symbol switches to the syncing
    // one.
    ASSERT_TRUE(m.account().syncing());
    EXPECT_EQ(view.syncButton()->text(), u"Syncing…"_qs);
    EXPECT_FALSE(view.syncButton()->isEnabled());
    EXPECT_FALSE(view.signOutButton()->isEnabled());
    EXPECT_FALSE(view.copyButton()->isEnabled());
    EXPECT_EQ(view.syncStatus()->symbol(), u"arrow.triangle.2.circlepath"_qs);
    // Lets the pass finish, after which the button title returns to its idle text.
    settleAccount();
    EXPECT_EQ(view.syncButton()->text(), u"Sync now"_qs);

    click(view.openWebButton());
    // Exactly one URL is recorded, and it equals the library page of the default WebWorkspace.
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.first(), WebWorkspace().library());
}

TEST_F(AccountViewTest, SignOutReturnsToTheLocalWorkspace)
{
    SessionModel &m = signedIn();
    AccountView &view = open(m);
    click(view.signOutButton());
    // Sign-out goes through the fake server, so the test waits up to twenty seconds for the user
    // to clear and authentication to end. It then waits separately for the view to swap the
    // signed-in box for the form.
    ASSERT_TRUE(
        waitUntil([&] { return !m.account().user() && !m.account().authenticating(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return view.form()->isVisible() && !view.signedInBox()->isVisible(); }));
    EXPECT_EQ(m.account().status(), u"Local workspace · sign in to sync"_qs);
    // Exactly one logout request reaches the server; a second sign-out call would show here as 2.
    EXPECT_EQ(server.requestsTo("POST", u"/auth/v1/logout"_qs).size(), 1);
}

TEST_F(AccountViewTest, ANewLoginShowsTheBoxAndTheFormTogether)
{
    // The stored credential is refused, so the account keeps its user but requires a new login.
    SessionModel &m = loginRequired();
    AccountView &view = open(m);
    // With a login required, both the signed-in box and the form show. The heading switches to the
    // log-in-again wording, the email field is prefilled from the stored user, and sync is off.
    EXPECT_TRUE(view.signedInBox()->isVisible());
    EXPECT_TRUE(view.form()->isVisible());
    EXPECT_EQ(view.form()->heading()->text(), u"Log in again"_qs);
    EXPECT_EQ(view.form()->emailField()->text(), u"alice@example.com"_qs);
    EXPECT_FALSE(view.syncButton()->isEnabled());
}

TEST_F(AccountViewTest, ARunningSessionBlocksSignOutCopyAndSignIn)
{
    SessionModel &m = signedIn();
    // blocked is set at construction here; setBlocked below changes it without rebuilding the
    // view.
    AccountView &view = open(m, true);
    EXPECT_TRUE(view.blockedNote()->isVisible());
    EXPECT_EQ(view.blockedNote()->text(), u"End the current interview before signing in or switching accounts."_qs);
    EXPECT_FALSE(view.signOutButton()->isEnabled());
    EXPECT_FALSE(view.copyButton()->isEnabled());
    // Blocking only stops account switching: sync stays usable, while sign-out, copy and the
    // form's submit are refused.
    EXPECT_TRUE(view.syncButton()->isEnabled());
    EXPECT_FALSE(view.form()->canSubmit());

    view.setBlocked(false);
    EXPECT_FALSE(view.blockedNote()->isVisible());
    EXPECT_TRUE(view.signOutButton()->isEnabled());
}

TEST_F(AccountViewTest, DismissClearsTheMessageForEveryView)
{
    SessionModel &m = makeModel();
    AccountView &view = open(m);
    // A second, separate view on the same model shows that the message belongs to the account, not
    // to either view.
    SignInView other(m, urls);
    other.show();
    // The address has no @ but the form only wants something typed, so the request reaches the
    // account, which rejects it and sets the message.
    type(view.form()->emailField(), u"nobody"_qs);
    type(view.form()->passwordField(), u"x"_qs);
    click(view.form()->loginButton());
    ASSERT_TRUE(waitUntil([&] { return !m.account().authenticating(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return view.messageRow()->isVisible(); }));
    EXPECT_EQ(view.message()->text(), u"Enter your email and password."_qs);
    EXPECT_TRUE(other.message()->isVisible());

    // Dismissing clears the account's message, so both views hide it from that one change.
    click(view.dismissButton());
    EXPECT_TRUE(m.account().message().isEmpty());
    EXPECT_FALSE(view.messageRow()->isVisible());
    EXPECT_FALSE(other.message()->isVisible());
}

TEST_F(AccountViewTest, CopyAndSyncCopiesTheLocalWorkspaceOnce)
{
    // The signed-out workspace holds two knowledge entries.
    auto account = makeAccount({item(1), item(2)});
    storeCredential(credentialFor(alice));
    // The model is built on the prefilled account with a stored credential, and settleAccount lets
    // sign-in finish before the view opens.
    SessionModel &m = makeModel(true, account);
    settleAccount();
    AccountView &view = open(m);
    // Re-counts the replica's knowledge entries on each call, so every check sees the latest copy.
    const auto knowledgeCount = [&] { return m.account().replica().knowledge.entries.size(); };
    const qsizetype before = knowledgeCount();

    // Cancel changes nothing.
    click(view.copyButton());
    // importing() stays true while the confirm dialog is open; its informative text names the
    // signed-in email.
    ASSERT_TRUE(view.importing());
    EXPECT_EQ(view.copyDialog()->text(), u"Copy your local workspace to this account?"_qs);
    EXPECT_EQ(view.copyDialog()->informativeText(),
        u"This uploads your signed-out knowledge and saved interviews to alice@example.com. The local originals "
        u"are kept."_qs);
    click(view.cancelCopyButton());
    EXPECT_FALSE(view.importing());
    EXPECT_EQ(knowledgeCount(), before);

    click(view.copyButton());
    click(view.copyAndSyncButton());
    EXPECT_FALSE(view.importing());
    // Copying adds the two local entries (before + 2) and immediately starts a sync pass.
    EXPECT_EQ(knowledgeCount(), before + 2);
    EXPECT_TRUE(m.account().syncing());
    settleAccount();

    // A second copy adds nothing twice.
    const qsizetype copied = knowledgeCount();
    click(view.copyButton());
    click(view.copyAndSyncButton());
    settleAccount();
    // Copying the same two entries again leaves the count where the first copy put it, so entries
    // are not duplicated.
    EXPECT_EQ(knowledgeCount(), copied);
}

TEST_F(AccountViewTest, AUserWithoutEmailIsTheBrivaneAccount)
{
    // A fixed id for a second backend user, added with the last flag false. After login the view
    // shows the generic account title instead of an address.
    const QUuid carol = numbered(77);
    backend.addUser(carol, u"carol@example.com"_qs, u"carol-pass"_qs, false);
    SessionModel &m = makeModel();
    AccountView &view = open(m);
    type(view.form()->emailField(), u"carol@example.com"_qs);
    type(view.form()->passwordField(), u"carol-pass"_qs);
    click(view.form()->loginButton());
    ASSERT_TRUE(waitUntil([&] { return m.account().canAccessWorkspace(); }, std::chrono::seconds(20)));
    settleAccount();
    EXPECT_EQ(view.userLabel()->text(), u"brivane account"_qs);
    click(view.copyButton());
    ASSERT_TRUE(view.importing());
    // With no email known, the copy message uses the "to this account." wording, matching the
    // rules test.
    EXPECT_TRUE(view.copyDialog()->informativeText().contains(u" to this account. "_qs));
    click(view.cancelCopyButton());
}

} // namespace account_view_test

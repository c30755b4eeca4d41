/*
 * Drives the sign-in page through the harness the way a user would. Each test builds a session
 * model, opens a SignInView on it with the harness's URL recorder, types into and clicks the
 * form's widgets, then waits on the model's account state and counts the token requests that reach
 * the fake server. The tests fix when Log in is enabled, and that a sent password is cleared,
 * hidden again and kept out of visible text, diagnostics, account messages and undo history. They
 * also cover how failures and a running or restoring session affect the form, and which web pages
 * the links open. Tests that loop over several models reset the harness's page and model between
 * iterations.
 */
#include "app/accountview/SignInView.h"
#include "app/accountview/AccountSignInForm.h"
#include "app/accountview/WebWorkspace.h"

#include "PagesHarness.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace brivane;
using namespace brivane::test;

namespace sign_in_view_test {

// Password that leads to a successful sign-in in these tests; it is also the text searched for in
// visible text, diagnostics and undo history.
const QString alicePassword = u"alice-pass"_qs;

// Adds to the harness the steps most tests repeat: opening a sign-in view over a given model and
// filling in the form.
class SignInViewTest : public PagesHarness
{
protected:
    // show takes ownership of the new view and returns a reference, so the view lives as long as
    // the harness keeps it; urls records every link the view opens.
    SignInView &open(SessionModel &m) { return show(std::make_unique<SignInView>(m, urls)); }

    // Fills both fields and presses Log in.
    void logIn(SignInView &view, const QString &email, const QString &password)
    {
        type(view.form()->emailField(), email);
        type(view.form()->passwordField(), password);
        // Submits only through the button; tests that need Return send the key themselves.
        click(view.form()->loginButton());
    }
};

TEST_F(SignInViewTest, LogInIsAllowedOnlyWithAnEmailAndAnyPassword)
{
    SignInView &view = open(makeModel());
    AccountSignInForm *form = view.form();
    struct Case {
        QString email;
        QString password;
        bool enabled;
    };
    // The email is judged after trimming, so blanks alone disable Log in while blanks around an
    // address still enable it; the password is taken as typed.
    const QList<Case> cases {
        {u""_qs, u"secret"_qs, false},
        {u"   "_qs, u"secret"_qs, false},
        {u"alice@example.com"_qs, u""_qs, false},
        // A password of blanks counts; it is never trimmed.
        {u"alice@example.com"_qs, u"   "_qs, true},
        {u"  alice@example.com "_qs, u"secret"_qs, true},
    };
    for (const Case &c : cases) {
        type(form->emailField(), c.email);
        type(form->passwordField(), c.password);
        // The button and canSubmit are checked separately so the widget state and the form's own
        // rule cannot drift apart; the email names the failing case.
        EXPECT_EQ(form->loginButton()->isEnabled(), c.enabled) << c.email.toStdString();
        EXPECT_EQ(form->canSubmit(), c.enabled) << c.email.toStdString();
    }
    // On a fresh model the heading reads plain Log in; it differs only for a stored session that
    // needs a new login.
    EXPECT_EQ(form->heading()->text(), u"Log in"_qs);
    EXPECT_EQ(form->loginButton()->text(), u"Log in"_qs);
}

TEST_F(SignInViewTest, ASuccessfulSignInClearsThePasswordAtOnceAndSendsItOnce)
{
    SessionModel &m = makeModel();
    SignInView &view = open(m);
    AccountSignInForm *form = view.form();
    // Turning on show password first proves that submitting also switches the field back to hidden
    // echo and unchecks the toggle.
    form->showPasswordToggle()->setChecked(true);
    logIn(view, u"alice@example.com"_qs, alicePassword);

    // The secret left the field before the request, hidden again; the e-mail stays.
    EXPECT_TRUE(form->passwordField()->text().isEmpty());
    EXPECT_EQ(form->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form->showPasswordToggle()->isChecked());
    EXPECT_EQ(form->emailField()->text(), u"alice@example.com"_qs);
    // ASSERT, because the busy-button checks and the single-request count below only mean
    // something while the request is in flight.
    ASSERT_TRUE(m.account().authenticating());
    EXPECT_EQ(form->loginButton()->text(), u"Logging in…"_qs);
    EXPECT_FALSE(form->loginButton()->isEnabled());
    // While authenticating, Sign up is disabled as well as Log in.
    EXPECT_FALSE(form->signUpButton()->isEnabled());

    // A second press and Return find nothing to send.
    click(form->loginButton());
    form->passwordField()->setFocus();
    QTest::keyClick(form->passwordField(), Qt::Key_Return);

    // Only after workspace access and settling is the request count final: one token request for
    // three attempts shows the second press and Return sent nothing.
    ASSERT_TRUE(waitUntil([&] { return m.account().canAccessWorkspace(); }, std::chrono::seconds(20)));
    settleAccount();
    EXPECT_EQ(tokenRequests(), 1);
    EXPECT_EQ(m.account().user()->id, alice);
    // A successful sign-in leaves no message on the view.
    EXPECT_FALSE(view.message()->isVisible());

    // The password is neither shown nor logged anywhere.
    EXPECT_FALSE(visibleTexts().join(u'\n').contains(alicePassword));
    // Diagnostics, the account's message and its status are checked besides the widgets, since the
    // password could reach logs or status text without appearing on screen.
    EXPECT_FALSE(m.diagnostics().join(u'\n').contains(alicePassword));
    EXPECT_FALSE(m.account().message().contains(alicePassword));
    EXPECT_FALSE(m.account().status().contains(alicePassword));
}

TEST_F(SignInViewTest, FailuresShowTheAccountsTextAndKeepTheEmail)
{
    struct Case {
        QString email;
        QString password;
        QString message;
        // Token requests this case should add, measured against the count before it because the
        // harness counter keeps running across iterations.
        qsizetype requests;
    };
    const QList<Case> cases {
        {u"alice@example.com"_qs, u"wrong-pass"_qs,
            u"Sign-in failed. Check your email/password and confirm your email on the website."_qs, 1},
        // The account refuses an address without "@" before asking the backend.
        {u"alice"_qs, u"wrong-pass"_qs, u"Enter your email and password."_qs, 0},
    };
    for (const Case &c : cases) {
        SessionModel &m = makeModel();
        SignInView &view = open(m);
        const qsizetype before = tokenRequests();
        logIn(view, c.email, c.password);
        // The request must end before the message is checked, and the message text is polled
        // rather than read once; on a timeout the streamed text shows what it was.
        ASSERT_TRUE(waitUntil([&] { return !m.account().authenticating(); }, std::chrono::seconds(20)));
        ASSERT_TRUE(waitUntil([&] { return view.message()->text() == c.message; }))
            << view.message()->text().toStdString();
        EXPECT_TRUE(view.message()->isVisible());
        // The error text must be selectable with the mouse so a user can copy it.
        EXPECT_TRUE(view.message()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        EXPECT_FALSE(m.account().user().has_value());
        // The email stays as typed after a failure while the password is cleared, so only the
        // password has to be retyped.
        EXPECT_EQ(view.form()->emailField()->text(), c.email);
        EXPECT_TRUE(view.form()->passwordField()->text().isEmpty());
        EXPECT_EQ(tokenRequests() - before, c.requests);
        EXPECT_FALSE(visibleTexts().join(u'\n').contains(c.password));
        EXPECT_FALSE(m.diagnostics().join(u'\n').contains(c.password));
        // Dropping the harness's page and model so the next case's makeModel and open start over.
        page.reset();
        model.reset();
    }
}

TEST_F(SignInViewTest, ReturnInEitherFieldSignsInLikeTheButton)
{
    SessionModel &m = makeModel();
    SignInView &view = open(m);
    AccountSignInForm *form = view.form();

    // With nothing to submit, Return does nothing and the fields keep their text.
    type(form->emailField(), u"alice@example.com"_qs);
    // Only the email is filled, so the form cannot submit and Return must neither sign in nor
    // clear the field.
    QTest::keyClick(form->emailField(), Qt::Key_Return);
    // A short pause of event processing gives any queued sign-in a chance to start before
    // authenticating is checked.
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_FALSE(m.account().authenticating());
    EXPECT_EQ(form->emailField()->text(), u"alice@example.com"_qs);

    // Return is the default action wherever the focus is in the form.
    type(form->passwordField(), alicePassword);
    form->showPasswordToggle()->setFocus();
    QTest::keyClick(form->showPasswordToggle(), Qt::Key_Return);
    // The field is empty straight after the key press, before any wait, so the password is cleared
    // as part of submitting, not when the reply arrives.
    EXPECT_TRUE(form->passwordField()->text().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return m.account().canAccessWorkspace(); }, std::chrono::seconds(20)));
    settleAccount();
    EXPECT_EQ(tokenRequests(), 1);
}

TEST_F(SignInViewTest, ARunningSessionBlocksSigningIn)
{
    SessionModel &m = makeModel();
    SignInView &view = open(m);
    AccountSignInForm *form = view.form();
    type(form->emailField(), u"alice@example.com"_qs);
    type(form->passwordField(), alicePassword);
    // Confirms the form is submittable before blocking, so a disabled button below can only come
    // from the session state.
    ASSERT_TRUE(form->loginButton()->isEnabled());
    EXPECT_FALSE(view.finishing()->isVisible());

    // Each setter is switched on, checked and switched off before the next, so every one of the
    // three states must block by itself and none masks another.
    for (auto set : {&SessionModel::setActive, &SessionModel::setBusy, &SessionModel::setEndingSession}) {
        (m.*set)(true);
        EXPECT_TRUE(view.blocked());
        EXPECT_TRUE(view.finishing()->isVisible());
        EXPECT_EQ(view.finishing()->text(), u"Finishing your session…"_qs);
        EXPECT_FALSE(form->loginButton()->isEnabled());
        // Return in the blocked form must not submit: the password stays, where a submit would
        // have cleared it.
        QTest::keyClick(form->passwordField(), Qt::Key_Return);
        EXPECT_EQ(form->passwordField()->text(), alicePassword);
        (m.*set)(false);
    }
    // No token request across all three states, and with every flag off the form works again.
    EXPECT_EQ(tokenRequests(), 0);
    EXPECT_TRUE(form->loginButton()->isEnabled());
    EXPECT_FALSE(view.finishing()->isVisible());
}

TEST_F(SignInViewTest, AStoredSessionThatNeedsANewLoginPrefillsTheEmail)
{
    // loginRequired gives a model whose stored session needs a new login, with the user's email
    // known to the form.
    SessionModel &m = loginRequired();
    SignInView &view = open(m);
    EXPECT_EQ(view.form()->heading()->text(), u"Log in again"_qs);
    EXPECT_EQ(view.form()->emailField()->text(), u"alice@example.com"_qs);

    type(view.form()->passwordField(), alicePassword);
    click(view.form()->loginButton());
    ASSERT_TRUE(waitUntil([&] { return m.account().canAccessWorkspace(); }, std::chrono::seconds(20)));
    settleAccount();
    // A successful new login clears requiresLogin and the heading goes back to plain Log in.
    EXPECT_FALSE(m.account().requiresLogin());
    EXPECT_EQ(view.form()->heading()->text(), u"Log in"_qs);
}

TEST_F(SignInViewTest, RestoringAStoredSessionShowsProgressAndHoldsTheForm)
{
    // The stored session has expired: the account refreshes it at start, and the backend
    // takes its time to refuse the refresh.
    storeCredential(
        CloudCredential {u"old"_qs, u"old-refresh"_qs, nowSeconds() - 10, CloudUser {alice, u"alice@example.com"_qs}});
    FakeHttpReply refused = FakeHttpReply::json(400, QJsonObject {{u"error"_qs, u"invalid_grant"_qs}});
    // The 400 ms delay keeps the refresh in flight long enough to see restoring and syncing
    // together and the progress label shown.
    refused.delay = std::chrono::milliseconds(400);
    server.enqueue("POST", u"/auth/v1/token"_qs, refused);
    SessionModel &m = makeModel();
    SignInView &view = open(m);
    ASSERT_TRUE(
        waitUntil([&] { return m.account().restoringSession() && m.account().syncing(); }, std::chrono::seconds(5)));
    ASSERT_TRUE(waitUntil([&] { return view.restoring()->isVisible(); }));
    type(view.form()->passwordField(), alicePassword);
    // Even with a password typed, Log in stays disabled while the session is being restored.
    EXPECT_FALSE(view.form()->loginButton()->isEnabled());

    settleAccount();
    EXPECT_FALSE(view.restoring()->isVisible());
    // The refused refresh leaves a session that needs a new login, so the heading asks to log in
    // again and the button works.
    EXPECT_TRUE(m.account().requiresLogin());
    EXPECT_EQ(view.form()->heading()->text(), u"Log in again"_qs);
    EXPECT_TRUE(view.form()->loginButton()->isEnabled());
}

TEST_F(SignInViewTest, ShowPasswordKeepsTheTypedText)
{
    SignInView &view = open(makeModel());
    AccountSignInForm *form = view.form();
    type(form->passwordField(), u"p4ss word"_qs);
    EXPECT_EQ(form->passwordField()->echoMode(), QLineEdit::Password);
    click(form->showPasswordToggle());
    EXPECT_EQ(form->passwordField()->echoMode(), QLineEdit::Normal);
    click(form->showPasswordToggle());
    EXPECT_EQ(form->passwordField()->echoMode(), QLineEdit::Password);
    // Showing and hiding again only change the echo mode; the text, space included, is untouched.
    EXPECT_EQ(form->passwordField()->text(), u"p4ss word"_qs);
}

TEST_F(SignInViewTest, ASentPasswordCannotBeBroughtBackByUndo)
{
    SessionModel &m = makeModel();
    SignInView &view = open(m);
    AccountSignInForm *form = view.form();
    logIn(view, u"alice@example.com"_qs, alicePassword);
    ASSERT_TRUE(waitUntil([&] { return m.account().canAccessWorkspace(); }, std::chrono::seconds(20)));
    settleAccount();
    // Signing out puts the same form back in front of the next user, so its fields and their undo
    // history are what is examined below.
    run(m.account().signOut());
    processEventsFor(std::chrono::milliseconds(5));

    // The next person shows the password and undoes, then redoes, in every field.
    click(form->showPasswordToggle());
    // With the field in plain text, any restored password would be readable, which is the case
    // under test.
    ASSERT_EQ(form->passwordField()->echoMode(), QLineEdit::Normal);
    QLineEdit *password = form->passwordField();
    // The undo and redo stacks themselves are empty, not just the text.
    EXPECT_FALSE(password->isUndoAvailable());
    EXPECT_FALSE(password->isRedoAvailable());
    // Every line edit in the view, not only the password field, gets three undos and three redos.
    for (QLineEdit *field : view.findChildren<QLineEdit *>()) {
        field->setFocus();
        for (int press = 0; press < 3; ++press)
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        for (int press = 0; press < 3; ++press)
            QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
    EXPECT_TRUE(password->text().isEmpty());
    for (const QLineEdit *field : view.findChildren<QLineEdit *>()) {
        EXPECT_FALSE(field->text().contains(alicePassword));
        // displayText is checked besides text because the two differ when echo is not Normal.
        EXPECT_FALSE(field->displayText().contains(alicePassword));
    }
    EXPECT_FALSE(visibleTexts().join(u'\n').contains(alicePassword));
}

TEST_F(SignInViewTest, LinksOpenTheWebWorkspacesPages)
{
    SignInView &view = open(makeModel());
    const WebWorkspace web;
    // The link text and tooltip are built from WebWorkspace's host, so the test follows whatever
    // host it reports.
    EXPECT_EQ(view.openWebLink()->text(), u"Open "_qs + web.host());
    EXPECT_EQ(view.form()->signUpButton()->toolTip(), u"Opens account registration on "_qs + web.host());
    click(view.openWebLink());
    click(view.privacyLink());
    click(view.form()->signUpButton());
    // Links are recorded in order: open web, privacy, then sign up.
    ASSERT_EQ(urls.opened.size(), 3);
    EXPECT_EQ(urls.opened.at(0), web.home());
    EXPECT_EQ(urls.opened.at(1).path(), u"/privacy"_qs);
    EXPECT_EQ(urls.opened.at(2).path(), u"/login"_qs);
    // Sign up opens the login page with a query asking for signup mode plus a from parameter.
    EXPECT_EQ(urls.opened.at(2).query(), u"mode=signup&from=mac"_qs);
}

} // namespace sign_in_view_test

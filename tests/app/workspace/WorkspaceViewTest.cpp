/*
 * Drives a real WorkspaceView through a shared harness with fake services. Each test opens the
 * window on an initial page, clicks sidebar items and changes the SessionModel and cloud account.
 * It then checks which page widget is shown, which sidebar items are checked, which banners exist,
 * and what the preparation store and fake preparation service saw. Every call to open builds a new
 * window, so each case starts fresh. Asynchronous work is awaited with waitUntil or
 * waitForQueuedWork, and short fixed waits appear only where a test proves that no request was
 * sent.
 */
#include "app/history/HistoryView.h"
#include "app/kit/WorkspaceArticle.h"
#include "app/knowledge/ExploreView.h"
#include "app/library/KnowledgeView.h"
#include "app/preparation/PreparationStore.h"
#include "app/preparation/PreparationView.h"
#include "app/workspace/WorkspaceState.h"
#include "app/workspace/WorkspaceView.h"
#include "platform/system/FakeUrlOpener.h"

#include "app/workspace/WorkspaceHarness.h"
#include "support/FakePreparationService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace workspace_view_test {

class WorkspaceViewTest : public WorkspaceHarness
{
protected:
    WorkspaceView &open(SessionModel &m, const QString &initialPage)
    {
        // Assigning a new view destroys the previous one, so the loop over initial pages tests
        // each one on a freshly constructed window.
        view = std::make_unique<WorkspaceView>(m, initialPage, services());
        view->resize(1040, 780);
        view->show();
        // What showing the window queued.
        EXPECT_TRUE(waitForQueuedWork());
        return *view;
    }

    // The page widget's name: the page it is.
    QString shownPage() const { return view->pageWidget() ? view->pageWidget()->objectName() : QString(); }

    // Lists the checked sidebar titles in sidebar order. A page outside the sidebar therefore
    // yields an empty list.
    QStringList checkedItems() const
    {
        QStringList out;
        for (const QString &title : {u"Prepare"_qs, u"Explore"_qs, u"Knowledge"_qs, u"History"_qs, u"Settings"_qs}) {
            if (view->navigationItem(title)->isChecked())
                out.append(title);
        }
        return out;
    }

    // Built on the harness's server. Its requests() and actions() are what the tests count to see
    // which preparation calls the view made.
    FakePreparationService preparationService {server};
};

TEST_F(WorkspaceViewTest, InitialPagesOpenTheirPageWithTheSidebarFollowing)
{
    SessionModel &m = signedInModel();
    struct Case {
        QString initial, page, section, shown;
        QStringList checked;
    };
    // Each row gives the initial name, then the expected page(), settingsSection(), shown widget
    // name and checked items. The "Elsewhere" row shows that page() keeps the unknown name while
    // the widget falls back to Prepare and no sidebar item is checked.
    const QList<Case> cases {
        {u"Prepare"_qs, u"Prepare"_qs, u"Account & sync"_qs, u"Prepare"_qs, {u"Prepare"_qs}},
        {u"Diagnostics"_qs, u"Settings"_qs, u"Advanced"_qs, u"Settings"_qs, {u"Settings"_qs}},
        {u"Account"_qs, u"Settings"_qs, u"Account & sync"_qs, u"Settings"_qs, {u"Settings"_qs}},
        {u"My knowledge"_qs, u"Knowledge"_qs, u"Account & sync"_qs, u"Knowledge"_qs, {u"Knowledge"_qs}},
        {u"History"_qs, u"History"_qs, u"Account & sync"_qs, u"History"_qs, {u"History"_qs}},
        {u"Elsewhere"_qs, u"Elsewhere"_qs, u"Account & sync"_qs, u"Prepare"_qs, {}},
    };
    for (const Case &c : cases) {
        open(m, c.initial);
        EXPECT_FALSE(view->showsSignIn());
        EXPECT_EQ(view->page(), c.page) << c.initial.toStdString();
        EXPECT_EQ(view->settingsSection(), c.section) << c.initial.toStdString();
        EXPECT_EQ(shownPage(), c.shown) << c.initial.toStdString();
        EXPECT_EQ(checkedItems(), c.checked) << c.initial.toStdString();
    }
    // Only the first footer line is pinned; the second is checked by prefix, so the version number
    // is not fixed here.
    EXPECT_EQ(view->footerLabel()->text().section(u'\n', 0, 0), u"Technical preview"_qs);
    EXPECT_TRUE(view->footerLabel()->text().startsWith(u"Technical preview\nNative Linux · v"_qs));
}

TEST_F(WorkspaceViewTest, TheSidebarSwitchesPagesAndEachSwitchAbandonsPreparationWork)
{
    SessionModel &m = signedInModel();
    open(m, u"Prepare"_qs);
    // The epoch is captured to prove that a page switch replaces it, which abandons preparation
    // work in flight and leaves the store not busy.
    const QUuid epoch = view->preparation().epoch();

    view->navigationItem(u"History"_qs)->click();
    EXPECT_EQ(view->page(), u"History"_qs);
    EXPECT_NE(qobject_cast<HistoryView *>(view->pageWidget()), nullptr);
    EXPECT_EQ(checkedItems(), QStringList {u"History"_qs});
    EXPECT_NE(view->preparation().epoch(), epoch);
    EXPECT_FALSE(view->preparation().busy());

    // Leaving and coming back gives a fresh page: the search starts empty.
    auto *history = qobject_cast<HistoryView *>(view->pageWidget());
    history->searchField()->setText(u"acme"_qs);
    view->navigationItem(u"Explore"_qs)->click();
    EXPECT_NE(view->pageWidget()->findChild<ExploreView *>(), nullptr);
    view->navigationItem(u"History"_qs)->click();
    // An empty query proves the History widget was rebuilt on return rather than reused with the
    // earlier text.
    EXPECT_EQ(qobject_cast<HistoryView *>(view->pageWidget())->query(), QString());

    view->navigationItem(u"Settings"_qs)->click();
    EXPECT_EQ(shownPage(), u"Settings"_qs);
    EXPECT_EQ(checkedItems(), QStringList {u"Settings"_qs});
}

TEST_F(WorkspaceViewTest, ASignedOutAccountSeesSignInAndSigningOutResetsTheWindow)
{
    SessionModel &m = signedInModel();
    open(m, u"Diagnostics"_qs);
    view->setSelectedKnowledge(numbered(3));
    // Prepare loads the preparation state, which takes the signed-in user as its owner.
    view->navigationItem(u"Prepare"_qs)->click();
    ASSERT_EQ(view->preparation().owner(), std::optional<QUuid>(alice));
    // Waits for the load to end, so no load is still running when the account signs out below.
    ASSERT_TRUE(waitUntil([&] { return !view->preparation().busy(); }, 10s));
    view->navigationItem(u"History"_qs)->click();

    // Sign-out resets everything set above even though History was shown: the page returns to
    // Prepare, the selection and owner are cleared, and the section goes back to Account & sync.
    run(m.account().signOut());
    ASSERT_TRUE(waitUntil([&] { return view->showsSignIn(); }));
    EXPECT_EQ(view->signInPage()->objectName(), u"Sign in"_qs);
    EXPECT_EQ(view->page(), u"Prepare"_qs);
    EXPECT_EQ(view->selectedKnowledge(), std::nullopt);
    EXPECT_EQ(view->settingsSection(), u"Account & sync"_qs);
    EXPECT_EQ(view->preparation().owner(), std::nullopt);

    // The next sign-in opens on Prepare, for the new owner.
    run(m.account().signIn(u"bob@example.com"_qs, u"bob-pass"_qs));
    // The new sign-in must reach the view before the page and owner are checked.
    settleAccount();
    EXPECT_FALSE(view->showsSignIn());
    EXPECT_EQ(shownPage(), u"Prepare"_qs);
    EXPECT_EQ(view->preparation().owner(), std::optional<QUuid>(bob));
}

TEST_F(WorkspaceViewTest, ALocalAccountOnlySeesSignIn)
{
    // A model that is never signed in, settled before the window opens.
    SessionModel &m = makeModel();
    settleAccount();
    open(m, u"History"_qs);
    EXPECT_TRUE(view->showsSignIn());
    EXPECT_TRUE(view->signInPage()->isVisible());
    // Nothing is loaded for nobody.
    EXPECT_TRUE(preparationService.requests().isEmpty());
}

TEST_F(WorkspaceViewTest, TheReportsBannerCountsUnreadReportsOutsideASession)
{
    SessionModel &m = signedInModel();
    CloudAccount &account = m.account();
    const CloudInterview first = conversation(numbered(1));
    const CloudInterview second = conversation(numbered(2));
    // Conversations saved without reviews leave no reports banner.
    account.saveInterview(first);
    account.saveInterview(second);
    settleAccount();
    open(m, u"Prepare"_qs);
    EXPECT_EQ(view->reportsBanner(), nullptr);

    // Saving local reviews makes them unread. The banner and its count update with no explicit
    // refresh, so the view follows account changes directly.
    account.saveLocalReview(ReviewState::local(first.id, SessionReview()));
    account.saveLocalReview(ReviewState::local(second.id, SessionReview()));
    ASSERT_EQ(account.unreadReviews(), 2);
    ASSERT_NE(view->reportsBanner(), nullptr);
    EXPECT_EQ(view->reportsLabel()->text(), u"2 new conversation report(s) ready"_qs);

    // A conversation deleted here no longer counts.
    account.deleteInterview(second.id);
    EXPECT_EQ(view->reportsLabel()->text(), u"1 new conversation report(s) ready"_qs);

    // An active session hides the banner, and ending it brings the banner back. Its button then
    // switches the window to History.
    m.setActive(true);
    EXPECT_EQ(view->reportsBanner(), nullptr);
    m.setActive(false);
    ASSERT_NE(view->reportsBanner(), nullptr);
    view->viewInHistoryButton()->click();
    EXPECT_EQ(view->page(), u"History"_qs);
}

TEST_F(WorkspaceViewTest, SetupErrorAndPermissionBanners)
{
    SessionModel &m = signedInModel();
    open(m, u"Prepare"_qs);
    EXPECT_EQ(view->setupBanner(), nullptr);
    EXPECT_TRUE(view->pageArea()->isEnabled());

    // Busy alone disables the page area but shows no setup banner; the banner also needs progress
    // text, as showsSetup requires.
    m.setBusy(true);
    EXPECT_EQ(view->setupBanner(), nullptr);
    EXPECT_FALSE(view->pageArea()->isEnabled());
    m.setSetupProgress(u"Checking screen access…"_qs);
    EXPECT_NE(view->setupBanner(), nullptr);
    // Progress is cleared before busy is turned off, so the last check sees the page area enabled
    // again with no banner left.
    m.setSetupProgress(QString());
    m.setBusy(false);
    EXPECT_TRUE(view->pageArea()->isEnabled());

    // The same text serves as permission help and as error, so only the permission banner appears
    // and the error is suppressed.
    const QString help = u"Screen access is not available."_qs;
    m.setScreenPermissionHelp(help);
    m.setErrorMessage(help);
    EXPECT_NE(view->permissionBanner(), nullptr);
    EXPECT_EQ(view->errorBanner(), nullptr);

    m.setScreenPermissionHelp(QString());
    m.setErrorMessage(u"The model did not answer."_qs);
    ASSERT_NE(view->errorBanner(), nullptr);
    // Dismissing clears the model's error message itself, not just the banner.
    view->dismissButton()->click();
    EXPECT_EQ(m.errorMessage(), QString());
    EXPECT_EQ(view->errorBanner(), nullptr);
}

TEST_F(WorkspaceViewTest, PreparationLoadsOnPrepareAndKnowledgeAndAbandonsWorkWhenASessionStarts)
{
    // One target, "t1", which is also the active one.
    preparationService.setState(FakePreparationService::state({FakePreparationService::target(u"t1"_qs)}, u"t1"_qs));
    SessionModel &m = signedInModel();
    open(m, u"Prepare"_qs);
    ASSERT_TRUE(waitUntil([&] { return view->preparation().state().has_value(); }, 10s));
    // Requests after the first load form a baseline that later steps must not exceed.
    const qsizetype afterPrepare = preparationService.requests().size();
    EXPECT_GE(afterPrepare, 1);

    view->navigationItem(u"History"_qs)->click();
    // A short spin of the event loop gives any wrongly triggered request time to be sent; History
    // must not load preparation.
    processEventsFor(20ms);
    EXPECT_EQ(preparationService.requests().size(), afterPrepare);

    // A session starting abandons the store's work and loads nothing.
    const QUuid epoch = view->preparation().epoch();
    // Starting a session replaces the epoch at once, without waiting for a page change.
    m.setActive(true);
    EXPECT_NE(view->preparation().epoch(), epoch);
    // Prepare shown during a session loads nothing, matching loadsPreparation with an active
    // session.
    view->navigationItem(u"Prepare"_qs)->click();
    processEventsFor(20ms);
    EXPECT_EQ(preparationService.requests().size(), afterPrepare);

    // Its end reloads the page shown.
    m.setActive(false);
    // Ending the session must send a new request for the Prepare page now shown, and that load
    // must then finish.
    ASSERT_TRUE(waitUntil([&] { return preparationService.requests().size() > afterPrepare; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return !view->preparation().busy(); }, 10s));
}

TEST_F(WorkspaceViewTest, TheCompanyGuideActivatesAnExistingTargetAndOpensKnowledge)
{
    // Two targets share a company and "t1" is active. The single recorded "activate" action proves
    // an existing target was chosen rather than a new one created.
    preparationService.setState(FakePreparationService::state(
        {FakePreparationService::target(u"t1"_qs, u"Anthropic"_qs, u"Designer"_qs),
            FakePreparationService::target(u"t2"_qs, u"Anthropic"_qs, u"Engineering Manager"_qs)},
        u"t1"_qs));
    SessionModel &m = signedInModel();
    open(m, u"Explore"_qs);
    // Loads the state directly so the store holds targets before the guide's request is sent.
    run(view->preparation().load(&m.account(), false));
    ASSERT_TRUE(view->preparation().state().has_value());
    view->setSelectedKnowledge(numbered(4));

    auto *explore = view->pageWidget()->findChild<ExploreView *>();
    ASSERT_NE(explore, nullptr);
    // The signal is emitted directly instead of clicking a control in the Explore page.
    Q_EMIT explore->prepareRequested();
    ASSERT_TRUE(waitUntil([&] { return view->page() == u"Knowledge"_qs; }, 10s));
    EXPECT_EQ(preparationService.actions(), QStringList {u"activate"_qs});
    // Opening Knowledge through the guide clears the knowledge selected earlier.
    EXPECT_EQ(view->selectedKnowledge(), std::nullopt);
}

// The readiness checklist sits on the Knowledge page: "Open material" and "Start a story"
// select their entry on the page already shown, which waits for the material to arrive.
TEST_F(WorkspaceViewTest, MaterialFromTheReadinessChecklistOpensOnTheShownKnowledgePage)
{
    // The ids go into the JSON in upper case; the checks compare the parsed selections with
    // numbered() values.
    const QString material = uuidUpper(numbered(5));
    const QString story = uuidUpper(numbered(6));
    QJsonObject state = FakePreparationService::state({FakePreparationService::target(u"t1"_qs)}, u"t1"_qs);
    // Requirement "r1" is matched to the material, which gives its checklist row an "Open
    // material" button.
    state.insert(u"requirements"_qs,
        QJsonArray {QJsonObject {{u"id"_qs, u"r1"_qs}, {u"title"_qs, u"Delivery"_qs}, {u"prompt"_qs, u"Show it"_qs}}});
    state.insert(u"materials"_qs,
        QJsonArray {QJsonObject {{u"id"_qs, material}, {u"title"_qs, u"Launch"_qs}, {u"updated_at"_qs, u"v1"_qs}}});
    state.insert(u"matches"_qs,
        QJsonArray {QJsonObject {{u"requirement_id"_qs, u"r1"_qs}, {u"material_id"_qs, material},
            {u"quote"_qs, u"We shipped it"_qs}, {u"reason"_qs, u"Delivery"_qs}, {u"missing"_qs, QJsonArray {}},
            {u"questions"_qs, QJsonArray {}}, {u"updated_at"_qs, u"m1"_qs}}});
    preparationService.setState(state);
    // The id the fake hands back when the view asks for a new story.
    preparationService.setNewMaterial(story);
    SessionModel &m = signedInModel();
    open(m, u"Knowledge"_qs);
    ASSERT_TRUE(waitUntil([&] { return view->preparation().state().has_value() && !view->preparation().busy(); }, 10s));
    auto *knowledge = qobject_cast<KnowledgeView *>(view->pageWidget());
    ASSERT_NE(knowledge, nullptr);
    auto *checklist = knowledge->findChild<PreparationView *>();
    ASSERT_NE(checklist, nullptr);
    // Only visible buttons count, since collapsed rows keep their buttons as hidden children.
    const auto button = [&](const QString &text) -> QPushButton * {
        for (QPushButton *candidate : checklist->findChildren<QPushButton *>()) {
            if (candidate->text() == text && candidate->isVisible())
                return candidate;
        }
        return nullptr;
    };
    // Expands the preparation section and the "r1" row only when they are collapsed, so calling it
    // a second time does not fold them shut.
    const auto openChecklist = [&] {
        for (QToolButton *toggle : knowledge->findChildren<QToolButton *>()) {
            if (toggle->text() == u"Preparation · Goals, stories and readiness" && !toggle->isChecked())
                toggle->click();
        }
        auto *row = checklist->requirementRow(u"r1"_qs)->findChild<QToolButton *>(u"disclosure"_qs);
        if (!row->isChecked())
            row->click();
    };

    openChecklist();
    ASSERT_NE(button(u"Open material"_qs), nullptr);
    button(u"Open material"_qs)->click();
    // The selection opens on the Knowledge widget already shown. The page waits because the
    // material's content has not arrived.
    EXPECT_EQ(view->pageWidget(), knowledge);
    EXPECT_EQ(view->selectedKnowledge(), numbered(5));
    EXPECT_EQ(knowledge->selected(), numbered(5));
    EXPECT_EQ(knowledge->page(), KnowledgeBrowserState::Page::waiting);

    // The back button clears the view's selection, which the next step depends on.
    for (QPushButton *back : knowledge->findChildren<QPushButton *>()) {
        if (back->isVisible() && back->text() == u"← Knowledge")
            back->click();
    }
    ASSERT_EQ(view->selectedKnowledge(), std::nullopt);
    openChecklist();
    ASSERT_NE(button(u"Start a story"_qs), nullptr);
    button(u"Start a story"_qs)->click();
    // Starting a story is asynchronous: the fake creates the story first, and only then does the
    // selection move to it.
    ASSERT_TRUE(waitUntil([&] { return view->selectedKnowledge() == numbered(6); }, 10s));
    EXPECT_EQ(knowledge->selected(), numbered(6));
    EXPECT_EQ(knowledge->page(), KnowledgeBrowserState::Page::waiting);
}

} // namespace workspace_view_test

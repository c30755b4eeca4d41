/*
 * Drives the real ConversationSetupView against a PreparationStore whose requests go to a fake
 * preparation service on the harness's local server. SetUp stores alice's credential, builds the
 * model, settles the account and seeds the service with t1 current before creating the store and
 * view. Tests load the store when they need targets, act through the choose and click helpers, and
 * call drain to wait for the store and the view work it queued. Checks then read settings, widget
 * state and the last POST the service received. TearDown destroys the view, then the store, then
 * the harness.
 */
#include "app/look/DisclosureGroup.h"
#include "app/preparation/ConversationSetupView.h"
#include "app/preparation/PreparationStore.h"

#include "app/session/SessionHarness.h"
#include "support/FakePreparationService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace brivane;
using namespace brivane::test;

namespace conversation_setup_view_test {

// The only link in stateWith that is confirmed and not stale, so it alone should become a
// confirmed priority; one test also uses it as a library item's id.
const QString confirmedMaterial = u"00000000-0000-4000-8000-0000000000C1"_qs;

QStringList texts(const QComboBox *picker)
{
    QStringList all;
    for (int i = 0; i < picker->count(); ++i)
        all.append(picker->itemText(i));
    return all;
}

// Emits activated by hand because setCurrentIndex alone doesn't emit Qt's user-choice signal. A
// failed ASSERT here returns from this helper only, not from the calling test.
void choose(QComboBox *picker, const QString &text)
{
    const int index = picker->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    ASSERT_TRUE(picker->isEnabled());
    picker->setCurrentIndex(index);
    Q_EMIT picker->activated(index);
}

// A disabled button fails the check first, since clicking it would silently do nothing.
void click(QAbstractButton *button)
{
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

// Builds one link in the service's JSON form; every link uses requirement r1.
QJsonObject link(const QString &material, bool confirmed, bool stale)
{
    return {{u"requirement_id"_qs, u"r1"_qs}, {u"material_id"_qs, material}, {u"confirmed"_qs, confirmed},
        {u"stale"_qs, stale}};
}

// t1 (with a team) or t2 current; links of every kind.
QJsonObject stateWith(const QString &current)
{
    QJsonObject targetOne = FakePreparationService::target(u"t1"_qs, u"Acme"_qs, u"Engineer"_qs, u"Search"_qs);
    QJsonObject targetTwo = FakePreparationService::target(u"t2"_qs, u"Beta"_qs, u"Lead"_qs);
    // t2 has a jd but no team, so copying it fills the description from jd alone.
    targetTwo.insert(u"jd"_qs, u"Own the roadmap"_qs);
    QJsonObject state = FakePreparationService::state({targetOne, targetTwo}, current);
    // Confirmed, stale, unconfirmed and unparseable material, mirroring the state test's links.
    state.insert(u"links"_qs,
        QJsonArray {link(confirmedMaterial, true, false), link(u"00000000-0000-4000-8000-0000000000C2"_qs, true, true),
            link(u"00000000-0000-4000-8000-0000000000C3"_qs, false, false), link(u"not-a-uuid"_qs, true, false)});
    return state;
}

class ConversationSetupViewTest : public SessionHarness
{
protected:
    void SetUp() override
    {
        storeCredential(credentialFor(alice));
        makeModel();
        settleAccount();
        // The service state is seeded before the store exists, but nothing is fetched until a test
        // calls load().
        preparation.setState(stateWith(u"t1"_qs));
        store = std::make_unique<PreparationStore>(PreparationStore::Session {server.baseUrl()});
        // The callback only counts review button presses.
        view = std::make_unique<ConversationSetupView>(model.get(), store.get(), [this] { ++reviews; });
        // Shown at a fixed size so clicks land on laid-out widgets and isVisibleTo reflects the
        // layout.
        view->resize(800, 1200);
        view->show();
    }

    void TearDown() override
    {
        // The view goes before the store it was given, and both go before the harness's own
        // teardown.
        view.reset();
        store.reset();
        SessionHarness::TearDown();
    }

    void load() { run(store->load(&model->account(), false)); }
    // Waits up to twenty seconds for the store to go idle. It then runs the view work queued by
    // the store's last change, so the checks see the view's reaction.
    void drain()
    {
        ASSERT_TRUE(waitUntil([this] { return !store->busy(); }, std::chrono::seconds(20)));
        // What the store's last change queued for the view.
        ASSERT_TRUE(waitForQueuedWork());
    }
    // Walks requests newest first and returns the body of the last POST, or an empty object if
    // none was made.
    [[nodiscard]] QJsonObject lastPost() const
    {
        const auto requests = preparation.requests();
        for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
            if (it->method == "POST")
                return it->jsonBody();
        }
        return {};
    }
    [[nodiscard]] const Settings &settings() const { return model->settings(); }

    // Built on the harness's server, whose base URL the store is given.
    FakePreparationService preparation {server};
    std::unique_ptr<PreparationStore> store;
    std::unique_ptr<ConversationSetupView> view;
    int reviews = 0;
};

// Before any load the picker holds only the placeholder and is disabled, as in the state test's
// no-state row. The notice label holds a single space rather than being empty.
TEST_F(ConversationSetupViewTest, DefaultsWithoutAState)
{
    EXPECT_EQ(view->companyField()->text(), QString());
    EXPECT_EQ(view->roleField()->text(), u"Software Engineer"_qs);
    EXPECT_EQ(view->typePicker()->currentText(), u"Mixed interview"_qs);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_TRUE(view->screenSwitch()->isChecked());
    EXPECT_EQ(view->screenTitle()->text(), u"Screen capture is ON · 屏幕采集已开启"_qs);

    EXPECT_EQ(texts(view->savedTargetPicker()), QStringList {u"Choose a saved target…"_qs});
    EXPECT_FALSE(view->savedTargetPicker()->isEnabled());
    EXPECT_FALSE(view->reloadButton()->isEnabled());
    EXPECT_TRUE(model->confirmedPriorityIDs().isEmpty());

    EXPECT_EQ(texts(view->resumePicker()), QStringList {u"No resume"_qs});
    EXPECT_EQ(view->resumeHint()->text(), u"Import resumes in Knowledge, then choose one here."_qs);
    EXPECT_EQ(view->noticeLabel()->text(), u" "_qs);
    EXPECT_EQ(view->refreshButton()->text(), u"Refresh targets"_qs);

    click(view->reviewButton());
    EXPECT_EQ(reviews, 1);
}

TEST_F(ConversationSetupViewTest, FirstLoadFillsTheBriefAndConfirmedPriorities)
{
    // The first load copies t1 into the brief because settings had no target id yet.
    load();
    EXPECT_EQ(settings().company, u"Acme"_qs);
    EXPECT_EQ(settings().role, u"Engineer"_qs);
    EXPECT_EQ(settings().jobDescription, u"Search"_qs);
    EXPECT_EQ(settings().preparationTargetID, u"t1"_qs);
    EXPECT_EQ(view->companyField()->text(), u"Acme"_qs);
    EXPECT_EQ(view->focusEditor()->toPlainText(), u"Search"_qs);
    EXPECT_EQ(model->confirmedPriorityIDs(), QSet<QUuid> {parseUuid(confirmedMaterial).value()});
    EXPECT_EQ(texts(view->savedTargetPicker()), (QStringList {u"Acme · Engineer · Search"_qs, u"Beta · Lead"_qs}));
    EXPECT_TRUE(view->reloadButton()->isEnabled());

    // The user's edits go straight into the settings; a reload of the same target leaves
    // them; "Reload target" copies the target back.
    view->companyField()->selectAll();
    QTest::keyClicks(view->companyField(), u"Acme Labs"_qs);
    EXPECT_EQ(settings().company, u"Acme Labs"_qs);
    // t1 is still current and already recorded, so the load leaves the edit; the reload button
    // copies t1 back.
    load();
    EXPECT_EQ(settings().company, u"Acme Labs"_qs);
    click(view->reloadButton());
    EXPECT_EQ(settings().company, u"Acme"_qs);
}

TEST_F(ConversationSetupViewTest, ChoosingASavedTargetActivatesAndCopiesIt)
{
    load();
    // The fake now reports t2 current, so the activation reply names the chosen target and the
    // copy goes through.
    preparation.setState(stateWith(u"t2"_qs));
    choose(view->savedTargetPicker(), u"Beta · Lead"_qs);
    drain();
    EXPECT_EQ(lastPost(), (QJsonObject {{u"action"_qs, u"activate"_qs}, {u"target_id"_qs, u"t2"_qs}}));
    EXPECT_EQ(settings().company, u"Beta"_qs);
    EXPECT_EQ(settings().role, u"Lead"_qs);
    EXPECT_EQ(settings().jobDescription, u"Own the roadmap"_qs);
    EXPECT_EQ(settings().preparationTargetID, u"t2"_qs);
    EXPECT_EQ(view->savedTargetPicker()->currentText(), u"Beta · Lead"_qs);

    // A failed activation changes nothing and shows the store's text in the notice.
    preparation.failNext("POST", FakePreparationService::errorReply(503, u"Service paused."_qs));
    choose(view->savedTargetPicker(), u"Acme · Engineer · Search"_qs);
    drain();
    EXPECT_EQ(settings().preparationTargetID, u"t2"_qs);
    EXPECT_EQ(view->noticeLabel()->text(),
        u"Saved targets are unavailable: Service paused. You can still start with the brief above."_qs);
}

TEST_F(ConversationSetupViewTest, SaveAsNewTargetSendsTheBriefUntrimmed)
{
    load();
    // Only white space in the company disables saving.
    view->companyField()->selectAll();
    QTest::keyClicks(view->companyField(), u"   "_qs);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    view->companyField()->selectAll();
    QTest::keyClicks(view->companyField(), u" Gamma "_qs);
    ASSERT_TRUE(view->saveButton()->isEnabled());

    // The saved state has t-new current, which differs from t1, so it is recorded and the saved
    // notice appears.
    click(view->saveButton());
    drain();
    EXPECT_EQ(lastPost(),
        (QJsonObject {{u"action"_qs, u"save_target"_qs},
            {u"target"_qs,
                QJsonObject {{u"company"_qs, u" Gamma "_qs}, {u"role"_qs, u"Engineer"_qs}, {u"team"_qs, QString()},
                    {u"jd"_qs, u"Search"_qs}, {u"guide"_qs, u"anthropic-em"_qs}}}}));
    EXPECT_EQ(settings().preparationTargetID, u"t-new"_qs);
    EXPECT_EQ(view->savedNotice(), u"Target saved to Knowledge."_qs);
    EXPECT_EQ(view->noticeLabel()->text(), u"Target saved to Knowledge."_qs);

    // A failure hides the notice behind the store's text.
    preparation.failNext("POST", FakePreparationService::errorReply(500, u"Too many targets."_qs));
    click(view->saveButton());
    drain();
    EXPECT_EQ(view->noticeLabel()->text(),
        u"Saved targets are unavailable: Too many targets. You can still start with the brief above."_qs);
}

TEST_F(ConversationSetupViewTest, RunningSessionKeepsTheBrief)
{
    load();
    // An active session locks the resume picker, but the brief fields and the screen switch stay
    // editable.
    model->setActive(true);
    EXPECT_FALSE(view->resumePicker()->isEnabled());
    EXPECT_TRUE(view->companyField()->isEnabled());
    EXPECT_TRUE(view->screenSwitch()->isEnabled());

    // The service's current target changes: the brief stays.
    preparation.setState(stateWith(u"t2"_qs));
    // The load makes t2 current, yet the brief keeps t1 while the session runs.
    load();
    EXPECT_EQ(settings().company, u"Acme"_qs);
    EXPECT_EQ(settings().preparationTargetID, u"t1"_qs);
    // A save still reaches the service but records nothing.
    click(view->saveButton());
    drain();
    EXPECT_EQ(lastPost().value(u"action"_qs).toString(), u"save_target"_qs);
    EXPECT_EQ(settings().preparationTargetID, u"t1"_qs);
    EXPECT_EQ(view->savedNotice(), QString());
    model->setActive(false);
    // Ending a session also locks the resume picker until the flag clears.
    model->setEndingSession(true);
    EXPECT_FALSE(view->resumePicker()->isEnabled());
    model->setEndingSession(false);
    EXPECT_TRUE(view->resumePicker()->isEnabled());
}

TEST_F(ConversationSetupViewTest, ScreenChoiceFollowsTheConversationType)
{
    choose(view->typePicker(), u"Behavioral"_qs);
    EXPECT_EQ(settings().interviewType, u"Behavioral"_qs);
    EXPECT_FALSE(view->screenSwitch()->isChecked());
    EXPECT_EQ(view->screenTitle()->text(), u"Screen capture is OFF · 屏幕采集已关闭"_qs);
    // After switching capture on under Behavioral, Coding shows on and Motivation still shows its
    // off default. Picking Behavioral again shows the manual on.
    click(view->screenSwitch());
    EXPECT_TRUE(settings().screenCaptureEnabled());
    choose(view->typePicker(), u"Coding"_qs);
    EXPECT_TRUE(view->screenSwitch()->isChecked());
    choose(view->typePicker(), u"Motivation"_qs);
    EXPECT_FALSE(view->screenSwitch()->isChecked());
    choose(view->typePicker(), u"Behavioral"_qs);
    EXPECT_TRUE(view->screenSwitch()->isChecked());

    // The details follow the type.
    const auto shownLines = [this] {
        QStringList lines;
        for (QLabel *label : view->detailsGroup()->content()->findChildren<QLabel *>()) {
            if (label->isVisibleTo(view.get()))
                lines.append(label->text());
        }
        return lines;
    };
    view->detailsGroup()->setExpanded(true);
    // The details may update after the type change returns, so this waits and prints the visible
    // lines on failure.
    ASSERT_TRUE(waitUntil([&] { return shownLines().contains(u"Default strategy: behavioral"_qs); }))
        << shownLines().join(u'|').toStdString();
    EXPECT_TRUE(shownLines().contains(u"Personal stories only. No automatic deeper analysis or web search."_qs));
    choose(view->typePicker(), u"System design"_qs);
    ASSERT_TRUE(waitUntil([&] { return shownLines().contains(u"Default strategy: system design"_qs); }))
        << shownLines().join(u'|').toStdString();
}

TEST_F(ConversationSetupViewTest, ConfirmedMaterialIsPrioritisedUntilExcluded)
{
    // The confirmed link names a library entry: it leads the details until excluded.
    KnowledgeItem confirmed = item(1, u"Launch retrospective"_qs);
    confirmed.id = parseUuid(confirmedMaterial).value();
    model->setKnowledge({confirmed, item(2, u"Gardening notes"_qs)});
    load();
    // Material rows carry a materialId property, and their first label is the title.
    const auto prioritised = [this] {
        QStringList titles;
        for (QWidget *row : view->detailsGroup()->content()->findChildren<QWidget *>()) {
            if (row->property("materialId").isValid() && row->isVisibleTo(view.get()))
                titles.append(row->findChild<QLabel *>()->text());
        }
        return titles;
    };
    view->detailsGroup()->setExpanded(true);
    ASSERT_TRUE(waitUntil([&] { return prioritised() == QStringList {u"Launch retrospective"_qs}; }))
        << prioritised().join(u'|').toStdString();

    QPushButton *exclude = nullptr;
    for (QPushButton *button : view->detailsGroup()->content()->findChildren<QPushButton *>()) {
        if (button->text() == u"Exclude"_qs && button->isVisibleTo(view.get()))
            exclude = button;
    }
    ASSERT_NE(exclude, nullptr);
    // Exclude deselects the item in the model's knowledge, which drops it from the prioritised
    // rows; the other item keeps its selection.
    click(exclude);
    ASSERT_TRUE(waitUntil([this] { return !model->knowledge().at(0).selected; }));
    EXPECT_TRUE(model->knowledge().at(1).selected);
    EXPECT_TRUE(prioritised().isEmpty());
}

TEST_F(ConversationSetupViewTest, ResumePickerChoosesTheConversationsResume)
{
    KnowledgeItem resume = item(5, u"CV 2025"_qs);
    resume.kind = u"resume"_qs;
    resume.selected = false;
    // Only the item of kind resume is listed, and it appears although it is unselected. The hint
    // changes once a resume exists.
    model->setKnowledge({item(1), resume});
    EXPECT_EQ(texts(view->resumePicker()), (QStringList {u"No resume"_qs, u"CV 2025"_qs}));
    EXPECT_EQ(view->resumeHint()->text(),
        u"Only this resume is used as background. Other versions are excluded. Your stories remain searchable."_qs);
    // Choosing stores the resume's id as selectedResumeID, and "No resume" clears it.
    choose(view->resumePicker(), u"CV 2025"_qs);
    EXPECT_EQ(model->conversationSettings().selectedResumeID, numbered(5));
    EXPECT_EQ(view->resumePicker()->currentText(), u"CV 2025"_qs);
    choose(view->resumePicker(), u"No resume"_qs);
    EXPECT_EQ(model->conversationSettings().selectedResumeID, std::nullopt);
}

TEST_F(ConversationSetupViewTest, BusyStoreDisablesWhatNeedsIt)
{
    load();
    // The 300 ms reply delay keeps the store busy long enough to check the controls mid-load.
    preparation.setDelay(std::chrono::milliseconds(300));
    auto loading = store->load(&model->account(), false);
    ASSERT_TRUE(store->busy());
    EXPECT_EQ(view->refreshButton()->text(), u"Refreshing…"_qs);
    // The button keeps refreshWidth while showing the busy label.
    EXPECT_EQ(view->refreshButton()->width(), ConversationSetupView::refreshWidth);
    // Each control that starts a store request is disabled while busy, but the brief stays
    // editable.
    for (QWidget *control : std::initializer_list<QWidget *> {
             view->refreshButton(), view->savedTargetPicker(), view->reloadButton(), view->saveButton()})
        EXPECT_FALSE(control->isEnabled());
    EXPECT_TRUE(view->companyField()->isEnabled());
    run(std::move(loading));
    EXPECT_EQ(view->refreshButton()->text(), u"Refresh targets"_qs);
    EXPECT_TRUE(view->refreshButton()->isEnabled());
}

} // namespace conversation_setup_view_test

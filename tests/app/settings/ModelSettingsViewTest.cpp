/*
 * Tests ModelSettingsView over an account on the fake backend: the defaults shown when signed out,
 * pickers that keep the effort valid for the chosen model, and override sections that copy the
 * deep choice when switched on. Saving and reloading go through /api/settings/models and the sync
 * pass, and changes stored by the service reach the draft only while it is unedited. Helpers drive
 * the widgets with QTest keys and clicks, so the view reacts as it would to a person, and then
 * compare the draft with what the pickers show.
 */
#include "app/settings/ModelSettingsView.h"
#include "app/settings/ModelChoiceControls.h"

#include "support/AccountHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace brivane;
using namespace brivane::test;

namespace model_settings_view_test {

QStringList options(const QComboBox *picker)
{
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i)
        texts.append(picker->itemText(i));
    return texts;
}

// Picks an option as a person would with the keyboard: from the top, down to it.
void choose(QComboBox *picker, const QString &text)
{
    ASSERT_GE(picker->findText(text), 0) << text.toStdString();
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Home);
    for (int i = 0; i < picker->count() && picker->currentText() != text; ++i)
        QTest::keyClick(picker, Qt::Key_Down);
    ASSERT_EQ(picker->currentText(), text);
}

// Reads what the pickers show, not the draft, so tests can check that screen and draft agree.
ModelChoice picked(const ModelChoiceControls *controls)
{
    return ModelChoice {controls->modelPicker()->currentText(), controls->effortPicker()->currentText()};
}

void click(QAbstractButton *button)
{
    // A point 8 pixels from the left edge at half height lies inside the button.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

class ModelSettingsViewTest : public AccountHarness
{
protected:
    ModelSettingsView &open()
    {
        // A fresh view per call on the harness's account, shown so isVisible checks mean
        // something.
        view = std::make_unique<ModelSettingsView>(account.get());
        view->resize(760, 900);
        view->show();
        // What showing the view queued.
        EXPECT_TRUE(waitForQueuedWork());
        return *view;
    }

    // Opens "Advanced overrides".
    void openAdvanced()
    {
        click(view->advancedToggle());
        ASSERT_TRUE(view->overrideToggle(0)->isVisible());
    }

    // Gives the account stored preferences through a sync pass, as the service would.
    void storeRemotely(const ModelPreferences &preferences)
    {
        // Puts the preferences on the fake backend for alice and runs a sync, as a change stored
        // from elsewhere would arrive.
        backend.modelPreferences.insert(alice, preferences.toJson());
        syncNow();
        ASSERT_EQ(account->replica().modelPreferences, preferences);
    }

    std::unique_ptr<ModelSettingsView> view;
};

const QString follows = u"Follows Deep analysis & tools"_qs;

TEST_F(ModelSettingsViewTest, ShowsTheDefaultsSignedOutWithSaveDisabled)
{
    make().start();
    ModelSettingsView &v = open();
    // Defaults differ only in effort: low for quick prompts, medium for deep analysis.
    EXPECT_EQ(picked(v.quickControls()), (ModelChoice {u"gpt-6.1-sol"_qs, u"low"_qs}));
    EXPECT_EQ(picked(v.deepControls()), (ModelChoice {u"gpt-6.1-sol"_qs, u"medium"_qs}));
    EXPECT_EQ(v.quickControls()->title(), u"Quick prompts"_qs);
    EXPECT_EQ(v.deepControls()->title(), u"Deep analysis & tools"_qs);
    EXPECT_EQ(options(v.quickControls()->modelPicker()),
        (QStringList {u"gpt-6-luna"_qs, u"gpt-6.1-sol"_qs, u"gpt-6-astra"_qs}));

    // Advanced overrides are closed at first and all follow the deep choice.
    EXPECT_FALSE(v.overrideToggle(0)->isVisible());
    openAdvanced();
    const QStringList labels {
        u"Customize python tests"_qs, u"Customize preparation analysis"_qs, u"Customize session reports"_qs};
    for (int i = 0; i < ModelSettingsView::overrideCount; ++i) {
        EXPECT_EQ(v.overrideToggle(i)->text(), labels.at(i));
        EXPECT_FALSE(v.overrideToggle(i)->isChecked());
        EXPECT_TRUE(v.overrideFollows(i)->isVisible());
        EXPECT_EQ(v.overrideFollows(i)->text(), follows);
        EXPECT_FALSE(v.overrideControls(i)->isVisible());
    }

    // Signed out there is no credential to save with; reloading is always possible.
    EXPECT_EQ(v.saveButton()->text(), u"Save model settings"_qs);
    // Disabled because signed out there is no credential to save with.
    EXPECT_FALSE(v.saveButton()->isEnabled());
    EXPECT_TRUE(v.reloadButton()->isEnabled());
    EXPECT_FALSE(v.messageLabel()->isVisible());
}

TEST_F(ModelSettingsViewTest, PickersFollowTheCatalogueRules)
{
    make().start();
    signInAndSettle(alice);
    ModelSettingsView &v = open();
    QComboBox *model = v.quickControls()->modelPicker();
    QComboBox *effort = v.quickControls()->effortPicker();

    choose(model, u"gpt-6-luna"_qs);
    // "none" is offered only while gpt-6-luna is the model.
    EXPECT_TRUE(options(effort).contains(u"none"_qs));
    choose(effort, u"none"_qs);
    EXPECT_EQ(v.draft().quick, (ModelChoice {u"gpt-6-luna"_qs, u"none"_qs}));

    // An effort the new model does not offer becomes "low"; one it offers stays.
    for (const QString &other : {u"gpt-6.1-sol"_qs, u"gpt-6-astra"_qs}) {
        choose(model, u"gpt-6-luna"_qs);
        choose(effort, u"none"_qs);
        choose(model, other);
        // Switching from luna with "none" to either other model replaces the effort with "low".
        EXPECT_EQ(v.draft().quick, (ModelChoice {other, u"low"_qs}));
        EXPECT_FALSE(options(effort).contains(u"none"_qs));
    }
    choose(model, u"gpt-6.1-sol"_qs);
    choose(effort, u"high"_qs);
    choose(model, u"gpt-6-luna"_qs);
    // "high" is offered by luna too, so switching back keeps it.
    EXPECT_EQ(v.draft().quick, (ModelChoice {u"gpt-6-luna"_qs, u"high"_qs}));
    EXPECT_EQ(picked(v.quickControls()), v.draft().quick);
    EXPECT_TRUE(v.saveButton()->isEnabled());
}

TEST_F(ModelSettingsViewTest, OverridesStartAsACopyOfDeepAndCanBeDropped)
{
    make().start();
    signInAndSettle(alice);
    ModelSettingsView &v = open();
    openAdvanced();
    choose(v.deepControls()->modelPicker(), u"gpt-6-astra"_qs);

    // Turning the third override on copies the current deep choice, including its default effort
    // medium.
    click(v.overrideToggle(2));
    ASSERT_TRUE(v.draft().review.has_value());
    EXPECT_EQ(*v.draft().review, (ModelChoice {u"gpt-6-astra"_qs, u"medium"_qs}));
    EXPECT_TRUE(v.overrideControls(2)->isVisible());
    EXPECT_EQ(v.overrideControls(2)->title(), u"Session reports"_qs);
    EXPECT_EQ(picked(v.overrideControls(2)), *v.draft().review);
    EXPECT_FALSE(v.overrideFollows(2)->isVisible());

    // Later deep changes do not reach the override; its own pickers do.
    choose(v.deepControls()->modelPicker(), u"gpt-6.1-sol"_qs);
    EXPECT_EQ(v.draft().review->model, u"gpt-6-astra"_qs);
    choose(v.overrideControls(2)->effortPicker(), u"high"_qs);
    EXPECT_EQ(*v.draft().review, (ModelChoice {u"gpt-6-astra"_qs, u"high"_qs}));
    EXPECT_FALSE(v.draft().python.has_value());

    // Turning it off drops the override from the draft and shows the "follows" line again.
    click(v.overrideToggle(2));
    EXPECT_FALSE(v.draft().review.has_value());
    EXPECT_TRUE(v.overrideFollows(2)->isVisible());
    EXPECT_FALSE(v.overrideControls(2)->isVisible());
}

TEST_F(ModelSettingsViewTest, SavesTheDraftAndFollowsWhatTheAccountStores)
{
    make().start();
    signInAndSettle(alice);
    ModelSettingsView &v = open();

    // The service stores something else than what was sent: the unedited draft follows it.
    ModelPreferences reply;
    reply.quick = ModelChoice {u"gpt-6-astra"_qs, u"low"_qs};
    // The reply stores something other than what is sent and comes 80 ms late, so the saving state
    // can be seen and the draft must follow the stored value.
    server.enqueue("PUT", u"/api/settings/models"_qs,
        FakeHttpReply::json(200, QJsonObject {{u"preferences"_qs, reply.toJson()}})
            .after(std::chrono::milliseconds(80)));
    click(v.saveButton());
    EXPECT_TRUE(v.saving());
    EXPECT_EQ(v.saveButton()->text(), u"Saving…"_qs);
    EXPECT_FALSE(v.saveButton()->isEnabled());
    EXPECT_FALSE(v.reloadButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !v.saving(); }));
    EXPECT_EQ(v.message(), u"Saved · applies to new tasks"_qs);
    EXPECT_TRUE(v.messageLabel()->isVisible());
    EXPECT_EQ(v.messageLabel()->text(), v.message());
    EXPECT_EQ(v.draft(), reply);
    EXPECT_EQ(picked(v.quickControls()), reply.quick);
    // The view sent the unedited draft, which equals default preferences.
    EXPECT_EQ(server.requestsTo("PUT", u"/api/settings/models"_qs).at(0).jsonBody(), ModelPreferences {}.toJson());

    // A refused save keeps the edits and says so without the error.
    choose(v.deepControls()->effortPicker(), u"high"_qs);
    const ModelPreferences edited = v.draft();
    // A 500 reply: the edits stay in the draft and the replica keeps the last stored value.
    server.enqueue("PUT", u"/api/settings/models"_qs, FakeHttpReply::json(500, QJsonObject()));
    click(v.saveButton());
    ASSERT_TRUE(waitUntil([&] { return !v.saving(); }));
    EXPECT_EQ(v.message(), u"Could not save. Your previous settings are unchanged."_qs);
    EXPECT_EQ(v.draft(), edited);
    EXPECT_EQ(account->replica().modelPreferences, reply);

    // "Reload saved" brings back the stored preferences and clears the message.
    click(v.reloadButton());
    EXPECT_EQ(v.draft(), reply);
    EXPECT_TRUE(v.message().isEmpty());
    EXPECT_FALSE(v.messageLabel()->isVisible());
}

TEST_F(ModelSettingsViewTest, StoredChangesReachOnlyAnUneditedDraft)
{
    make().start();
    signInAndSettle(alice);
    ModelSettingsView &v = open();

    ModelPreferences first;
    first.deep = ModelChoice {u"gpt-6-astra"_qs, u"low"_qs};
    // Unedited, the draft takes the stored preferences.
    storeRemotely(first);
    EXPECT_EQ(v.draft(), first);

    choose(v.quickControls()->effortPicker(), u"high"_qs);
    const ModelPreferences edited = v.draft();
    ModelPreferences second = first;
    second.python = ModelChoice {u"gpt-6-luna"_qs, u"none"_qs};
    // After a local edit, a newer stored value leaves the draft as edited.
    storeRemotely(second);
    EXPECT_EQ(v.draft(), edited);

    // Another user: the draft reloads from that user's preferences, the message stays.
    server.enqueue("PUT", u"/api/settings/models"_qs, FakeHttpReply::json(500, QJsonObject()));
    click(v.saveButton());
    ASSERT_TRUE(waitUntil([&] { return !v.saving(); }));
    const QString message = v.message();
    ASSERT_FALSE(message.isEmpty());
    run(account->signOut());
    signInAndSettle(bob);
    // Only alice has stored preferences on the backend, so bob's draft reloads to the defaults.
    ASSERT_TRUE(waitUntil([&] { return v.draft() == ModelPreferences {}; }));
    EXPECT_EQ(v.message(), message);
}

} // namespace model_settings_view_test

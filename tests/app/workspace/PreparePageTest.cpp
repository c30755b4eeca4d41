/*
 * Drives the Prepare page over a signed-in session model and a preparation store pointed at the
 * fake service, checking that its controls follow the model. The tests cover a starting or running
 * session disabling the session controls, the capture and language switches writing the settings,
 * screen-access feedback for each check state, and the export and review buttons emitting page
 * signals. The fixture signs the test user in and settles the account before it builds the store
 * and the page. Teardown ends any active session, then drops the page before the store.
 * PreparePageState::lastChecked is also tested on its own, with a fixed locale.
 */
#include "app/kit/PreparePageState.h"
#include "app/kit/ScreenAccessButton.h"
#include "app/kit/ScreenAccessFeedback.h"
#include "app/preparation/ConversationSetupView.h"
#include "app/preparation/PreparationStore.h"
#include "app/workspace/PreparePage.h"

#include "app/session/SessionHarness.h"
#include "support/FakePreparationService.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace brivane;
using namespace brivane::test;

namespace prepare_page_test {

void click(QAbstractButton *button)
{
    // Failing here, with the button's text, is clearer than a later expectation failing because a
    // hidden or disabled button ignored the click.
    ASSERT_TRUE(button->isVisible()) << button->text().toStdString();
    ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
    // The press lands 4 px from the left edge, at mid-height, so even a narrow button is hit
    // inside its frame.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

class PreparePageTest : public SessionHarness
{
protected:
    void SetUp() override
    {
        // The credential is stored before the model is made, and the account is settled, so the
        // page is built over an account that has finished loading.
        storeCredential(credentialFor(alice));
        makeModel();
        settleAccount();
        // The fake service holds one target, "t1", which is also the selected one.
        preparation.setState(FakePreparationService::state({FakePreparationService::target(u"t1"_qs)}, u"t1"_qs));
        store = std::make_unique<PreparationStore>(PreparationStore::Session {server.baseUrl()});
        // The page keeps references to the model and the store, which is why TearDown resets the
        // page before the store.
        page = std::make_unique<PreparePage>(*model, *store);
        page->resize(960, 900);
        page->show();
    }

    void TearDown() override
    {
        // A session left running by a test is ended before the page goes, so the harness never
        // tears down an active model.
        if (model && model->active())
            run(model->endSession());
        page.reset();
        store.reset();
        SessionHarness::TearDown();
    }

    // The controls a starting or running session blocks.
    [[nodiscard]] QList<QAbstractButton *> sessionControls() const
    {
        return {page->demoButton(), page->startButton(), page->screenAccessButton(), page->languageOption(0),
            page->languageOption(1)};
    }

    FakePreparationService preparation {server};
    std::unique_ptr<PreparationStore> store;
    std::unique_ptr<PreparePage> page;
};

TEST_F(PreparePageTest, StartingOrRunningSessionBlocksTheSessionControls)
{
    EXPECT_EQ(page->startButton()->text(), u"Start conversation"_qs);
    for (QAbstractButton *control : sessionControls())
        EXPECT_TRUE(control->isEnabled()) << control->text().toStdString();

    // Starting: the start button says so.
    model->setBusy(true);
    EXPECT_EQ(page->startButton()->text(), u"Starting…"_qs);
    for (QAbstractButton *control : sessionControls())
        EXPECT_FALSE(control->isEnabled()) << control->text().toStdString();
    model->setBusy(false);
    EXPECT_EQ(page->startButton()->text(), u"Start conversation"_qs);

    // A running demo blocks the same controls; the capture switches stay usable.
    click(page->demoButton());
    ASSERT_TRUE(model->active());
    ASSERT_TRUE(model->demo());
    EXPECT_EQ(page->statusLine()->text(), u"Demo · simulated data"_qs);
    EXPECT_EQ(page->startButton()->text(), u"Start conversation"_qs);
    for (QAbstractButton *control : sessionControls())
        EXPECT_FALSE(control->isEnabled()) << control->text().toStdString();
    EXPECT_TRUE(page->screenCapture()->isEnabled());
    EXPECT_TRUE(page->autoScreen()->isEnabled());
    // The brief stays editable, the resume choice does not.
    EXPECT_TRUE(page->setup()->companyField()->isEnabled());
    EXPECT_FALSE(page->setup()->resumePicker()->isEnabled());

    run(model->endSession());
    for (QAbstractButton *control : sessionControls())
        EXPECT_TRUE(control->isEnabled()) << control->text().toStdString();
}

TEST_F(PreparePageTest, ExportOnlyAfterASessionWithTranscripts)
{
    EXPECT_FALSE(page->exportButton()->isVisible());
    Transcript segment;
    segment.text = u"Tell me about a launch."_qs;
    // One transcript segment is enough to show the export button.
    model->setTranscripts({segment});
    ASSERT_TRUE(page->exportButton()->isVisible());
    QSignalSpy exported(page.get(), &PreparePage::exportRequested);
    click(page->exportButton());
    EXPECT_EQ(exported.count(), 1);
}

TEST_F(PreparePageTest, CaptureSwitchesWriteTheSettings)
{
    // Automatic screen reading starts on, so the first click turns it off and the second turns it
    // back on.
    click(page->autoScreen());
    EXPECT_FALSE(model->settings().autoScreen);
    click(page->autoScreen());
    ASSERT_TRUE(model->settings().autoScreen);

    // Without screen capture, automatic reading is disabled but keeps its value.
    click(page->screenCapture());
    EXPECT_FALSE(model->settings().screenCaptureEnabled());
    EXPECT_FALSE(page->autoScreen()->isEnabled());
    EXPECT_TRUE(page->autoScreen()->isChecked());
    // The brief's switch shows the same per-type choice.
    EXPECT_FALSE(page->setup()->screenSwitch()->isChecked());
    click(page->screenCapture());
    EXPECT_TRUE(page->autoScreen()->isEnabled());
}

TEST_F(PreparePageTest, LanguageFollowsTheSettings)
{
    EXPECT_TRUE(page->languageOption(int(ConversationLanguage::english))->isChecked());
    EXPECT_EQ(page->languageNote()->text(), u"Captions, screen reading and AI answers use English."_qs);

    // An older workspace: no unified language, a Chinese speech locale.
    Settings legacy;
    legacy.speechLocale = u"zh-CN"_qs;
    model->setSettings(legacy);
    EXPECT_TRUE(page->languageOption(int(ConversationLanguage::chinese))->isChecked());
    EXPECT_EQ(page->languageOption(int(ConversationLanguage::chinese))->text(), u"中文"_qs);
    EXPECT_EQ(page->languageNote()->text(), u"字幕识别、读屏与 AI 提示统一使用中文。"_qs);

    click(page->languageOption(int(ConversationLanguage::english)));
    EXPECT_EQ(model->settings().conversationLanguage(), ConversationLanguage::english);
    EXPECT_EQ(page->languageNote()->text(), u"Captions, screen reading and AI answers use English."_qs);
}

TEST_F(PreparePageTest, ScreenAccessFeedbackShowsEachState)
{
    ScreenAccessFeedback *feedback = page->screenAccessFeedback();
    EXPECT_EQ(feedback->icon()->property("symbol").toString(), u"info.circle"_qs);
    EXPECT_EQ(feedback->message()->text(), u"Check access before starting, or let it connect automatically."_qs);
    EXPECT_FALSE(feedback->lastChecked()->isVisible());
    EXPECT_FALSE(feedback->progress()->isVisible());

    // While checking, a progress indicator replaces the icon.
    model->setScreenAccessCheck(ScreenAccessCheck::checking());
    EXPECT_TRUE(feedback->progress()->isVisible());
    EXPECT_FALSE(feedback->icon()->isVisible());
    EXPECT_EQ(page->screenAccessButton()->text(), u"Checking…"_qs);

    // The local current time is used because the page formats the time with the default QLocale.
    const QDateTime checked = QDateTime::currentDateTime();
    model->setScreenAccessCheck(ScreenAccessCheck::ready(1, checked));
    EXPECT_EQ(page->screenAccessButton()->text(), u"Check screen access"_qs);
    EXPECT_EQ(feedback->icon()->property("symbol").toString(), u"checkmark.circle.fill"_qs);
    EXPECT_EQ(feedback->message()->text(), u"Screen access ready · 1 display available."_qs);
    ASSERT_TRUE(feedback->lastChecked()->isVisible());
    EXPECT_EQ(feedback->lastChecked()->text(),
        u"Last checked "_qs + QLocale().toString(checked.time(), QLocale::ShortFormat)
            + u". Audio connects when you start."_qs);

    model->setScreenAccessCheck(ScreenAccessCheck::failed());
    EXPECT_EQ(feedback->icon()->property("symbol").toString(), u"exclamationmark.circle"_qs);
    EXPECT_FALSE(feedback->lastChecked()->isVisible());
}

TEST_F(PreparePageTest, ReviewLinksAskForTheKnowledgePage)
{
    QSignalSpy review(page.get(), &PreparePage::reviewRequested);
    click(page->setup()->reviewButton());
    EXPECT_EQ(review.count(), 1);
}

TEST(PreparePageStateTest, LastCheckedOnlyForAReadyCheck)
{
    // A fixed locale and time keep the expected text the same on any machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime at(QDate(2025, 3, 1), QTime(14, 5), Qt::LocalTime);
    EXPECT_EQ(PreparePageState::lastChecked(ScreenAccessCheck::ready(2, at), english),
        u"Last checked "_qs + english.toString(QTime(14, 5), QLocale::ShortFormat)
            + u". Audio connects when you start."_qs);
    // Every state other than a ready check yields no text.
    for (const ScreenAccessCheck &check : {ScreenAccessCheck::idle(), ScreenAccessCheck::checking(),
             ScreenAccessCheck::failed(), ScreenAccessCheck::cancelled()})
        EXPECT_EQ(PreparePageState::lastChecked(check, english), std::nullopt);
}

} // namespace prepare_page_test

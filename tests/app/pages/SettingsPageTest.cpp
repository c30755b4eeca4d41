/*
 * Drives a SettingsPage over a SessionModel through the pages harness. It checks that the section
 * chips pick the shown section and that each section's widgets follow the model and the platform
 * fakes. open builds the page with the fake URL opener, pane opener and save chooser, starting on
 * a chosen section. choose clicks a chip and asserts the switch took place. Tests either call
 * model setters and check the widgets at once, or click controls and check the model or the fakes'
 * records. Work that goes through the fake server is awaited with waitUntil.
 */
#include "app/accountview/AccountSignInForm.h"
#include "app/accountview/AccountView.h"
#include "app/kit/ScreenAccessButton.h"
#include "app/kit/ScreenAccessFeedback.h"
#include "app/panel/GlassDisplayControls.h"
#include "app/settings/AISettings.h"
#include "app/settings/AppearanceSettings.h"
#include "app/settings/AudioCaptureSettings.h"
#include "app/settings/DiagnosticsSettings.h"
#include "app/settings/ModelSettingsView.h"
#include "app/settings/SettingsPage.h"

#include "PagesHarness.h"

#include <QProgressBar>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

using namespace brivane;
using namespace brivane::test;

namespace settings_page_test {

using Pane = SettingsPane;

class SettingsPageTest : public PagesHarness
{
protected:
    // The page becomes the harness page, so TearDown destroys it before the model it refers to.
    SettingsPage &open(SessionModel &m, const QString &section = SettingsSections::account)
    {
        return show(std::make_unique<SettingsPage>(m, urls, panes, saveChooser, nullptr, section));
    }

    // A failed ASSERT here returns only from this helper; the failure is recorded but the calling
    // test carries on.
    void choose(SettingsPage &settings, const QString &section)
    {
        click(settings.chip(section));
        ASSERT_EQ(settings.shownSection(), section);
    }
};

TEST_F(SettingsPageTest, ChipsChooseTheSection)
{
    SettingsPage &settings = open(makeModel());
    // Records each sectionChanged emission along with its section name.
    QSignalSpy chosen(&settings, &SettingsPage::sectionChanged);
    const QStringList order {u"Account & sync"_qs, u"Appearance"_qs, u"Audio & capture"_qs, u"AI"_qs, u"Advanced"_qs};
    // all() must list the sections in the same order as the content widgets below, index for
    // index.
    ASSERT_EQ(SettingsSections::all(), order);
    const QList<QWidget *> contents {
        settings.accountView(), settings.appearance(), settings.audio(), settings.ai(), settings.diagnostics()};
    EXPECT_EQ(settings.currentSection(), settings.accountView());
    // The page starts on the first section, so walking backward makes every choice an actual
    // change. That gives exactly five emissions, and the last one names the first section.
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        choose(settings, order.at(i));
        EXPECT_EQ(settings.currentSection(), contents.at(i));
        EXPECT_TRUE(contents.at(i)->isVisible());
        // Exactly one chip is checked after each choice: the one just chosen.
        for (const QString &other : order)
            EXPECT_EQ(settings.chip(other)->isChecked(), other == order.at(i)) << other.toStdString();
    }
    EXPECT_EQ(chosen.size(), order.size());
    EXPECT_EQ(chosen.last().at(0).toString(), order.first());

    // A value naming no other section shows the account.
    settings.setSection(u"Diagnostics"_qs);
    EXPECT_EQ(settings.currentSection(), settings.accountView());
    EXPECT_TRUE(settings.chip(SettingsSections::account)->isChecked());
}

TEST_F(SettingsPageTest, OpensOnTheSectionItIsGivenAndReturnsToTheAccountForANewUser)
{
    SessionModel &m = makeModel();
    // Advanced is shown by the diagnostics widget.
    SettingsPage &settings = open(m, SettingsSections::advanced);
    EXPECT_EQ(settings.currentSection(), settings.diagnostics());
    EXPECT_TRUE(settings.chip(SettingsSections::advanced)->isChecked());

    AccountSignInForm *form = settings.accountView()->form();
    type(form->emailField(), u"alice@example.com"_qs);
    type(form->passwordField(), u"alice-pass"_qs);
    // Return in the password field triggers the form's default login, which needs the active
    // window that show waits for.
    form->passwordField()->setFocus();
    QTest::keyClick(form->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return m.account().canAccessWorkspace(); }, std::chrono::seconds(20)));
    settleAccount();
    // Once the new user has workspace access, the page has switched itself back to the account
    // section.
    EXPECT_EQ(settings.shownSection(), SettingsSections::account);
}

TEST_F(SettingsPageTest, ARunningSessionBlocksTheAccountSection)
{
    SessionModel &m = signedIn();
    SettingsPage &settings = open(m);
    AccountView *account = settings.accountView();
    EXPECT_FALSE(account->blocked());
    // Each of the three model flags is set on its own and cleared before the next, so each one
    // alone must block the account view.
    for (auto set : {&SessionModel::setActive, &SessionModel::setBusy, &SessionModel::setEndingSession}) {
        (m.*set)(true);
        EXPECT_TRUE(account->blocked());
        EXPECT_TRUE(account->blockedNote()->isVisible());
        EXPECT_FALSE(account->signOutButton()->isEnabled());
        EXPECT_FALSE(account->copyButton()->isEnabled());
        // Sync stays enabled while blocked; only switching accounts is refused.
        EXPECT_TRUE(account->syncButton()->isEnabled());
        (m.*set)(false);
    }
    EXPECT_FALSE(account->blocked());
    EXPECT_TRUE(account->signOutButton()->isEnabled());
}

TEST_F(SettingsPageTest, AppearanceEditsTheConversationWindowSettings)
{
    SessionModel &m = makeModel();
    SettingsPage &settings = open(m);
    choose(settings, SettingsSections::appearance);
    GlassDisplayControls *controls = settings.appearance()->controls();

    // Moving the slider writes straight into the model's settings.
    controls->fontSizeSlider()->setValue(16);
    EXPECT_EQ(m.settings().fontSize, 16.0);

    Settings changed = m.settings();
    changed.opacity = 0.5;
    changed.fontSize = 14;
    changed.setOverlayColor(OverlayColor::blue);
    changed.setTextBackgroundOpacity(0.3);
    m.setSettings(changed);
    // Setting the model updates every control. The background opacity is compared within 0.005, so
    // the control need not keep the exact value.
    EXPECT_DOUBLE_EQ(controls->opacity(), 0.5);
    EXPECT_EQ(controls->fontSize(), 14.0);
    EXPECT_EQ(controls->overlayColor(), OverlayColor::blue);
    EXPECT_NEAR(controls->textBackgroundOpacity(), 0.3, 0.005);
    // Showing the values writes nothing back.
    EXPECT_EQ(m.settings(), changed);
}

TEST_F(SettingsPageTest, AudioAndCaptureFollowTheSettingsAndTheDesktop)
{
    SessionModel &m = makeModel();
    // Only the microphone and sound panes are reported as available on this desktop.
    panes.available = {Pane::microphone, Pane::sound};
    SettingsPage &settings = open(m);
    choose(settings, SettingsSections::audio);
    AudioCaptureSettings *audio = settings.audio();

    click(audio->networkSpeechToggle());
    EXPECT_TRUE(m.settings().allowAppleNetworkSpeech);

    // Off: automatic reading is disabled but keeps its value.
    ASSERT_TRUE(audio->screenCaptureToggle()->isChecked());
    ASSERT_TRUE(audio->autoScreenToggle()->isChecked());
    // Turning capture off disables the automatic toggle but leaves its check and the model's
    // autoScreen alone, so turning capture on again brings it back unchanged.
    click(audio->screenCaptureToggle());
    EXPECT_FALSE(m.settings().screenCaptureEnabled());
    EXPECT_FALSE(audio->autoScreenToggle()->isEnabled());
    EXPECT_TRUE(audio->autoScreenToggle()->isChecked());
    EXPECT_TRUE(m.settings().autoScreen);
    click(audio->screenCaptureToggle());
    EXPECT_TRUE(audio->autoScreenToggle()->isEnabled());
    click(audio->autoScreenToggle());
    EXPECT_FALSE(m.settings().autoScreen);

    // Panes this desktop lacks are disabled; the others open the sound settings.
    struct Case {
        Pane pane;
        QString title;
        bool enabled;
    };
    // Titles differ from the pane names: dictation reads as speech recognition and sound as input
    // device.
    const QList<Case> cases {
        {Pane::screenRecording, u"Screen recording"_qs, false},
        {Pane::microphone, u"Microphone"_qs, true},
        {Pane::dictation, u"Speech recognition"_qs, false},
        {Pane::sound, u"Input device"_qs, true},
    };
    for (const Case &c : cases) {
        QPushButton *button = audio->paneButton(c.pane);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), c.title);
        EXPECT_EQ(button->isEnabled(), c.enabled) << c.title.toStdString();
        // Disabled buttons ignore the click, so the opener records only the two available panes,
        // in table order.
        click(button);
    }
    EXPECT_EQ(panes.opened, (QList<Pane> {Pane::microphone, Pane::sound}));
}

TEST_F(SettingsPageTest, TheScreenAccessCheckIsBlockedDuringASession)
{
    SessionModel &m = makeModel();
    SettingsPage &settings = open(m, SettingsSections::audio);
    ScreenAccessButton *check = settings.audio()->screenAccessButton();
    ScreenAccessFeedback *feedback = settings.audio()->screenAccessFeedback();
    EXPECT_EQ(check->text(), u"Check screen access"_qs);
    EXPECT_TRUE(check->isEnabled());
    // The icon's symbol is read from a dynamic "symbol" property on the icon widget.
    EXPECT_EQ(feedback->icon()->property("symbol").toString(), u"info.circle"_qs);
    EXPECT_EQ(feedback->message()->text(), u"Check access before starting, or let it connect automatically."_qs);

    // Being active or busy each disables the check on its own.
    for (auto set : {&SessionModel::setActive, &SessionModel::setBusy}) {
        (m.*set)(true);
        EXPECT_FALSE(check->isEnabled());
        (m.*set)(false);
    }
    m.setScreenAccessCheck(ScreenAccessCheck::checking());
    EXPECT_EQ(check->text(), u"Checking…"_qs);
    // isHidden reads the widget's own hidden flag regardless of its ancestors, unlike isVisible.
    EXPECT_TRUE(!feedback->progress()->isHidden());
    // ready takes a display count and a check time from the harness clock, and the message reports
    // that count.
    m.setScreenAccessCheck(ScreenAccessCheck::ready(1, clock->wallNow()));
    EXPECT_FALSE(!feedback->progress()->isHidden());
    EXPECT_EQ(feedback->icon()->property("symbol").toString(), u"checkmark.circle.fill"_qs);
    EXPECT_FALSE(feedback->lastChecked()->isHidden());
    EXPECT_EQ(feedback->message()->text(), u"Screen access ready · 1 display available."_qs);

    // The check runs through the session and ends in a result.
    captureSourceCheck = [] -> QCoro::Task<std::expected<int, AppError>> { co_return 2; };
    page.reset();
    SessionModel &checked = makeModel();
    SettingsPage &again = open(checked, SettingsSections::audio);
    click(again.audio()->screenAccessButton());
    ASSERT_TRUE(waitUntil(
        [&] { return checked.screenAccessCheck().state() != ScreenAccessCheck::State::checking && !checked.busy(); },
        std::chrono::seconds(20)));
    // The check has to finish in a state other than idle or checking; the test does not demand the
    // ready state.
    EXPECT_NE(checked.screenAccessCheck().state(), ScreenAccessCheck::State::idle);
}

TEST_F(SettingsPageTest, TheConnectionTestNeedsAnUnexpiredCredential)
{
    SessionModel &guest = makeModel();
    SettingsPage &signedOut = open(guest, SettingsSections::ai);
    // Signed out, the test button is disabled and the status still reads "Not checked".
    EXPECT_FALSE(signedOut.ai()->testButton()->isEnabled());
    EXPECT_EQ(signedOut.ai()->testButton()->text(), u"Test cloud connection"_qs);
    EXPECT_EQ(signedOut.ai()->connectionStatus()->text(), u"Not checked"_qs);
    ASSERT_TRUE(signedOut.ai()->models());
    // The page goes before the model, as the harness requires, and the model is reset so signedIn
    // builds a fresh one.
    page.reset();
    model.reset();

    SessionModel &m = signedIn();
    SettingsPage &settings = open(m, SettingsSections::ai);
    AISettings *ai = settings.ai();
    EXPECT_TRUE(ai->testButton()->isEnabled());

    // The flag alone drives the button's title and enabled state, without sending any request.
    m.setTestingConnection(true);
    EXPECT_EQ(ai->testButton()->text(), u"Checking…"_qs);
    EXPECT_FALSE(ai->testButton()->isEnabled());
    m.setTestingConnection(false);

    click(ai->testButton());
    ASSERT_TRUE(waitUntil([&] { return !m.testingConnection(); }, std::chrono::seconds(20)));
    // The status label can update after the flag clears, hence the second wait; after it, the
    // label mirrors the model's connectionStatus.
    ASSERT_TRUE(waitUntil([&] { return ai->connectionStatus()->text() != u"Not checked"_qs; }));
    EXPECT_EQ(ai->connectionStatus()->text(), m.connectionStatus());

    // Past the credential's expiry the test is disabled when the section is shown again.
    clock->setWallNow(QDateTime::fromSecsSinceEpoch(2'000'000'000, Qt::UTC));
    choose(settings, SettingsSections::advanced);
    choose(settings, SettingsSections::ai);
    EXPECT_FALSE(ai->testButton()->isEnabled());
}

TEST_F(SettingsPageTest, AdvancedFollowsTheSessionAndExportsIt)
{
    SessionModel &m = makeModel();
    SettingsPage &settings = open(m, SettingsSections::advanced);
    DiagnosticsSettings *diagnostics = settings.diagnostics();
    // A fresh model gives zero counts, a dash for the unknown latency and the start-a-session
    // hint, and export is off because both counts are zero.
    EXPECT_EQ(
        diagnostics->measurements()->text(), u"0 automatic prompts · latest model latency — · screen version 0"_qs);
    EXPECT_EQ(diagnostics->counts()->text(),
        u"0 speech segments · 0 prompt entries. These are local measurements, not service guarantees."_qs);
    EXPECT_EQ(diagnostics->latestScreen()->text(), u"Start a live session to see OCR output."_qs);
    EXPECT_FALSE(diagnostics->exportButton()->isEnabled());

    // Identical lines stay as two entries, and an empty list clears them.
    m.setDiagnostics({u"12:00 · same"_qs, u"12:00 · same"_qs});
    EXPECT_EQ(diagnostics->eventLines(), (QStringList {u"12:00 · same"_qs, u"12:00 · same"_qs}));
    m.setDiagnostics({});
    EXPECT_TRUE(diagnostics->eventLines().isEmpty());

    m.setAutomaticPromptCount(3);
    m.setModelLatency(u"1.20s"_qs);
    m.setScreenVersion(7);
    m.setLatestScreen(u"def solve():"_qs);
    m.setContextUsage(u"12k / 240k"_qs);
    EXPECT_EQ(
        diagnostics->measurements()->text(), u"3 automatic prompts · latest model latency 1.20s · screen version 7"_qs);
    EXPECT_EQ(diagnostics->latestScreen()->text(), u"def solve():"_qs);
    EXPECT_EQ(diagnostics->contextUsage()->text(), u"12k / 240k"_qs);

    // One prompt alone is enough to export.
    m.setPrompts({PromptEntry::make(u"Answer"_qs, u"answer"_qs, u"Body"_qs, {}, {}, std::nullopt, std::nullopt, 1)});
    ASSERT_TRUE(diagnostics->exportButton()->isEnabled());
    EXPECT_TRUE(diagnostics->counts()->text().startsWith(u"0 speech segments · 1 prompt entries."_qs));

    // Cancelling the save dialog writes nothing; a chosen file receives the export.
    click(diagnostics->exportButton());
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(u"chosen.json"_qs);
    saveChooser.saveAnswers = {path};
    click(diagnostics->exportButton());
    // Both requests propose the same default file name.
    ASSERT_EQ(saveChooser.saveRequests.size(), 2);
    for (const FakeFileChooser::SaveRequest &request : saveChooser.saveRequests)
        EXPECT_EQ(request.proposedName, u"interview-session.json"_qs);
    // Writing finishes later, so the test waits for either the file or an error, then requires
    // that no error was set.
    ASSERT_TRUE(
        waitUntil([&] { return QFileInfo::exists(path) || !m.errorMessage().isEmpty(); }, std::chrono::seconds(20)))
        << m.errorMessage().toStdString();
    EXPECT_TRUE(m.errorMessage().isEmpty()) << m.errorMessage().toStdString();
}

} // namespace settings_page_test

/*
 * Checks the plain rule helpers behind the account, sign-in, sync-status, web-workspace and
 * settings pages without building their widgets. The last test is the exception: it applies the
 * workspace styles to a single button. Most tests list input rows in a table and compare each
 * rule's answer. They stream the inputs or the row index into the failure message, so a failing
 * row can be identified. The rules take plain values such as flags, strings, an optional email or
 * a locale, so no model or server is needed.
 */
#include "app/accountview/AccountPageRules.h"
#include "app/accountview/SignInFormRules.h"
#include "app/accountview/SyncStatus.h"
#include "app/accountview/WebWorkspace.h"
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/kit/WorkspaceFilterStyle.h"
#include "app/settings/SettingsRules.h"
#include "app/settings/SettingsSections.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace brivane;

namespace page_rules_test {

TEST(SignInFormRules, SubmittingNeedsAFreeAccountAnEmailAndAPassword)
{
    // One row per input combination; expected is the answer canSubmit must give.
    struct Case {
        bool blocked, authenticating, syncing;
        QString email, password;
        bool expected;
    };
    // Any one of blocked, authenticating or syncing refuses. An email made only of whitespace
    // refuses, while a password of two spaces is accepted: the email is judged after trimming, the
    // password as typed.
    const QList<Case> cases {
        {false, false, false, u"a@b.c"_qs, u"x"_qs, true},
        {true, false, false, u"a@b.c"_qs, u"x"_qs, false},
        {false, true, false, u"a@b.c"_qs, u"x"_qs, false},
        {false, false, true, u"a@b.c"_qs, u"x"_qs, false},
        {false, false, false, u" \t\n"_qs, u"x"_qs, false},
        {false, false, false, u"a@b.c"_qs, u""_qs, false},
        {false, false, false, u"a@b.c"_qs, u"  "_qs, true},
        // The account checks the address; the form only wants something typed.
        {false, false, false, u"alice"_qs, u"x"_qs, true},
    };
    // The streamed flags and texts identify the failing row, with '|' separating email from
    // password.
    for (const Case &c : cases)
        EXPECT_EQ(SignInFormRules::canSubmit(c.blocked, c.authenticating, c.syncing, c.email, c.password), c.expected)
            << c.blocked << c.authenticating << c.syncing << c.email.toStdString() << "|" << c.password.toStdString();
    // The true argument gives the log-in-again heading and the in-progress button title; false
    // gives the plain wording for both.
    EXPECT_EQ(SignInFormRules::heading(true), u"Log in again"_qs);
    EXPECT_EQ(SignInFormRules::heading(false), u"Log in"_qs);
    EXPECT_EQ(SignInFormRules::buttonTitle(true), u"Logging in…"_qs);
    EXPECT_EQ(SignInFormRules::buttonTitle(false), u"Log in"_qs);
}

TEST(AccountPageRules, ButtonsTheAccountWouldRefuseAreDisabled)
{
    using Rules = AccountPageRules;
    // Each row pairs an Input with the five expected answers, in the order the loop below checks
    // them.
    struct Case {
        Rules::Input in;
        bool signedIn, form, sync, signOut, copy;
    };
    const auto user = [](bool syncing, bool authenticating, bool requiresLogin, bool blocked) {
        return Rules::Input {true, u"a@b.c"_qs, syncing, authenticating, requiresLogin, blocked};
    };
    // Row 0 is a default, signed-out input, which shows only the form. Syncing disables sync,
    // sign-out and copy. Authenticating disables only sign-out and copy. Requiring login shows the
    // form beside the box and disables sync.
    const QList<Case> cases {
        {Rules::Input {}, false, true, true, true, true},
        {user(false, false, false, false), true, false, true, true, true},
        {user(true, false, false, false), true, false, false, false, false},
        {user(false, true, false, false), true, false, true, false, false},
        {user(false, false, true, false), true, true, false, true, true},
        // A running session leaves Sync now usable.
        {user(false, false, false, true), true, false, true, false, false},
    };
    // The index goes into every failure message, so rows with equal answers can be told apart.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        EXPECT_EQ(Rules::showsSignedIn(c.in), c.signedIn) << i;
        EXPECT_EQ(Rules::showsForm(c.in), c.form) << i;
        EXPECT_EQ(Rules::syncEnabled(c.in), c.sync) << i;
        EXPECT_EQ(Rules::signOutEnabled(c.in), c.signOut) << i;
        EXPECT_EQ(Rules::copyEnabled(c.in), c.copy) << i;
    }
    EXPECT_EQ(Rules::syncTitle(user(true, false, false, false)), u"Syncing…"_qs);
    EXPECT_EQ(Rules::syncTitle(user(false, false, false, false)), u"Sync now"_qs);
    // A user without an email falls back to the generic account title.
    EXPECT_EQ(Rules::userTitle(Rules::Input {true, std::nullopt}), u"brivane account"_qs);
    EXPECT_EQ(Rules::userTitle(user(false, false, false, false)), u"a@b.c"_qs);
    EXPECT_EQ(Rules::copyMessage(u"a@b.c"_qs),
        u"This uploads your signed-out knowledge and saved interviews to a@b.c. The local originals are kept."_qs);
    EXPECT_EQ(Rules::copyMessage(std::nullopt),
        u"This uploads your signed-out knowledge and saved interviews to this account. The local originals are "
        u"kept."_qs);
}

TEST(AccountPageRules, LastSyncShowsOnlyTheTimeOfDay)
{
    // A fixed US English locale makes the expected format independent of the machine's own locale.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QDateTime earlier(QDate(2020, 1, 2), QTime(9, 5), Qt::LocalTime);
    const QString text = AccountPageRules::lastSyncText(earlier, us);
    // The expected text uses that locale's short time format, so it matches its separators and
    // AM/PM form. The year check confirms the date is left out.
    EXPECT_EQ(text, u"Last synced "_qs + us.toString(QTime(9, 5), QLocale::ShortFormat));
    EXPECT_FALSE(text.contains(u"2020"_qs));
}

TEST(SyncStatus, SymbolFollowsSyncingThenTheUser)
{
    // Syncing wins regardless of the second argument. Otherwise the second argument chooses
    // between the two idle symbols, and the signed-in view shows the one for true.
    EXPECT_EQ(SyncStatus::symbol(true, false), u"arrow.triangle.2.circlepath"_qs);
    EXPECT_EQ(SyncStatus::symbol(true, true), u"arrow.triangle.2.circlepath"_qs);
    EXPECT_EQ(SyncStatus::symbol(false, false), u"internaldrive"_qs);
    EXPECT_EQ(SyncStatus::symbol(false, true), u"icloud"_qs);
}

TEST(WebWorkspace, PagesLiveAtTheOriginOfTheServiceUrl)
{
    // Only scheme, host and port are kept, so the /api/v2/ path is dropped and every page hangs
    // off the origin. host() also leaves out the port.
    const WebWorkspace web(u"https://app.example.com:8443/api/v2/"_qs);
    EXPECT_EQ(web.host(), u"app.example.com"_qs);
    EXPECT_EQ(web.home().toString(), u"https://app.example.com:8443/"_qs);
    EXPECT_EQ(web.privacy().toString(), u"https://app.example.com:8443/privacy"_qs);
    EXPECT_EQ(web.signUp().toString(), u"https://app.example.com:8443/login?mode=signup&from=mac"_qs);
    EXPECT_EQ(web.library().toString(), u"https://app.example.com:8443/library"_qs);
}

TEST(SettingsSections, AnUnknownSectionShowsTheAccount)
{
    // Every known section maps to itself. Anything else, including the empty string, a widget
    // name, the bare word "Account" and a lower-case title, falls back to the account section.
    for (const QString &section : SettingsSections::all())
        EXPECT_EQ(SettingsSections::shown(section), section);
    for (const QString &other : {u""_qs, u"Diagnostics"_qs, u"Account"_qs, u"advanced"_qs})
        EXPECT_EQ(SettingsSections::shown(other), u"Account & sync"_qs) << other.toStdString();
}

TEST(SettingsRules, EnablingAndTexts)
{
    // blocked is true as soon as any one of its three flags is set.
    EXPECT_FALSE(SettingsRules::blocked(false, false, false));
    EXPECT_TRUE(SettingsRules::blocked(true, false, false));
    EXPECT_TRUE(SettingsRules::blocked(false, true, false));
    EXPECT_TRUE(SettingsRules::blocked(false, false, true));

    // Testing needs the first flag true and the second false; the second flag also switches the
    // title to the checking wording.
    EXPECT_TRUE(SettingsRules::testEnabled(true, false));
    EXPECT_FALSE(SettingsRules::testEnabled(true, true));
    EXPECT_FALSE(SettingsRules::testEnabled(false, false));
    EXPECT_EQ(SettingsRules::testButtonTitle(true), u"Checking…"_qs);
    EXPECT_EQ(SettingsRules::testButtonTitle(false), u"Test cloud connection"_qs);

    // Export needs at least one entry in either count; two zeros disable it.
    EXPECT_FALSE(SettingsRules::exportEnabled(0, 0));
    EXPECT_TRUE(SettingsRules::exportEnabled(1, 0));
    EXPECT_TRUE(SettingsRules::exportEnabled(0, 1));

    // The three values are joined with middle dots in a fixed order: prompts, latency, screen
    // version.
    EXPECT_EQ(SettingsRules::measurementLine(12345, u"0.84s"_qs, 1000),
        u"12345 automatic prompts · latest model latency 0.84s · screen version 1000"_qs);
    EXPECT_EQ(SettingsRules::countsLine(2, 0),
        u"2 speech segments · 0 prompt entries. These are local measurements, not service guarantees."_qs);
    // An empty screen text yields the hint to start a session; any other text is shown as given.
    EXPECT_EQ(SettingsRules::latestScreenText({}), u"Start a live session to see OCR output."_qs);
    EXPECT_EQ(SettingsRules::latestScreenText(u"x"_qs), u"x"_qs);
}

TEST(WorkspaceStyles, ApplyingAStyleAgainReplacesOnlyItsOwnFollower)
{
    // A child the styles did not create, so the test can check that applying a style removes only
    // what it added itself.
    QPushButton button(u"Chip"_qs);
    auto *own = new QObject(&button);
    own->setObjectName(u"own"_qs);
    // The filter style is applied three times with changing selection, then the button style. The
    // foreign child survives and exactly one opacity effect remains, so each apply replaces the
    // earlier effect instead of stacking a new one.
    for (bool selected : {false, true, false})
        WorkspaceFilterStyle {selected}.apply(&button);
    WorkspaceButtonStyle {}.apply(&button);
    EXPECT_TRUE(button.findChild<QObject *>(u"own"_qs, Qt::FindDirectChildrenOnly));
    EXPECT_EQ(button.findChildren<QGraphicsOpacityEffect *>(Qt::FindDirectChildrenOnly).size(), 1);
    // Disabling after the styles were applied still moves the remaining effect to the style's
    // disabled opacity.
    button.setEnabled(false);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(button.graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_DOUBLE_EQ(effect->opacity(), WorkspaceButtonStyle::disabledOpacity);
}

} // namespace page_rules_test

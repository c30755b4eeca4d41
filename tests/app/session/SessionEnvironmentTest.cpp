/*
 * Checks that sessionEnvironment turns stored settings, sign-in state, model preferences, app info
 * and the speech service into an 18-entry string map. The first call uses a default Settings with
 * no preferences and compares the whole map. The second call changes every input, then checks each
 * changed entry. It also checks the fallbacks used when the app info strings are empty.
 */
#include "SessionHarness.h"

#include "app/session/SessionEnvironment.h"

using namespace brivane;
using namespace brivane::test;

TEST(SessionEnvironment, RecordsTheSettingsAsStoredWithTheirDefaults)
{
    ScriptedAppInfo app;
    FakeSpeechRecognitionService speech;
    Settings settings; // nothing stored for insights, web search or screen images

    // Here false means not signed in, and no model preferences are given. The quick model and
    // effort therefore come out as gpt-6.1-sol and low.
    QMap<QString, QString> values = sessionEnvironment(settings, false, std::nullopt, app, speech);
    const QMap<QString, QString> expected {
        {u"app_version"_qs, u"1.2.3"_qs},
        {u"build"_qs, u"45"_qs},
        {u"bundle_id"_qs, u"dev.brivane.test"_qs},
        {u"os"_qs, u"Debian GNU/Linux 12 (bookworm)"_qs},
        {u"architecture"_qs, u"x86_64"_qs},
        {u"language"_qs, u"English"_qs},
        {u"speech_locale"_qs, u"en-US"_qs},
        {u"recognition"_qs, u"on-device required"_qs},
        {u"local_speech_supported"_qs, u"true"_qs},
        {u"quick_model"_qs, u"gpt-6.1-sol"_qs},
        {u"quick_effort"_qs, u"low"_qs},
        {u"insights_mode"_qs, u"Off"_qs},
        {u"web_search"_qs, u"true"_qs},
        {u"model_credentials"_qs, u"server only"_qs},
        {u"signed_in"_qs, u"false"_qs},
        {u"screen_images"_qs, u"true"_qs},
        {u"auto_screen"_qs, u"true"_qs},
        {u"screen_capture"_qs, u"true"_qs},
    };
    EXPECT_EQ(values, expected);

    // Network speech allowed, a locale without a model, stored choices, model preferences.
    settings.allowAppleNetworkSpeech = true;
    // With the fake speech service, en-US gives local_speech_supported "true" and zh-CN gives
    // "false".
    settings.speechLocale = u"zh-CN"_qs;
    settings.setInsightMode(InsightMode::onDemand);
    settings.setWebSearch(false);
    settings.setScreenImages(false);
    settings.autoScreen = false;
    settings.setScreenCaptureEnabled(false);
    ModelPreferences preferences;
    preferences.quick = ModelChoice {u"gpt-6-luna"_qs, u"none"_qs};
    // Empty app info strings fall back: the version becomes "development", and the build and
    // bundle id become "unknown".
    app.versionValue.clear();
    app.buildValue.clear();
    app.bundleIdValue.clear();
    // Here true means signed in. The preferences replace the quick model and effort with
    // gpt-6-luna and none.
    values = sessionEnvironment(settings, true, preferences, app, speech);
    EXPECT_EQ(values[u"recognition"_qs], u"Apple network permitted"_qs);
    EXPECT_EQ(values[u"local_speech_supported"_qs], u"false"_qs);
    EXPECT_EQ(values[u"insights_mode"_qs], u"On demand"_qs);
    EXPECT_EQ(values[u"web_search"_qs], u"false"_qs);
    EXPECT_EQ(values[u"screen_images"_qs], u"false"_qs);
    EXPECT_EQ(values[u"auto_screen"_qs], u"false"_qs);
    EXPECT_EQ(values[u"screen_capture"_qs], u"false"_qs);
    EXPECT_EQ(values[u"quick_model"_qs], u"gpt-6-luna"_qs);
    EXPECT_EQ(values[u"quick_effort"_qs], u"none"_qs);
    EXPECT_EQ(values[u"signed_in"_qs], u"true"_qs);
    EXPECT_EQ(values[u"app_version"_qs], u"development"_qs);
    EXPECT_EQ(values[u"build"_qs], u"unknown"_qs);
    EXPECT_EQ(values[u"bundle_id"_qs], u"unknown"_qs);
    // The size is still 18: changing the inputs neither adds nor drops a key.
    EXPECT_EQ(values.size(), 18);
}

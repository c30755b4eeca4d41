#include "app/session/SessionEnvironment.h"

#include "core/insights/InsightMode.h"
#include "platform/speech/SpeechRecognitionService.h"
#include "platform/system/AppInfo.h"

namespace brivane {

namespace {

QString orElse(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}

QString text(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QMap<QString, QString> sessionEnvironment(const Settings &settings, bool signedIn,
    const std::optional<ModelPreferences> &preferences, const AppInfo &app, const SpeechRecognitionService &speech)
{
    const ModelChoice quick = preferences.value_or(ModelPreferences {}).quick;
    const QString &locale = settings.speechLocale;
    return {
        {QStringLiteral("app_version"), orElse(app.version(), QStringLiteral("development"))},
        {QStringLiteral("build"), orElse(app.build(), QStringLiteral("unknown"))},
        {QStringLiteral("bundle_id"), orElse(app.bundleId(), QStringLiteral("unknown"))},
        {QStringLiteral("os"), app.operatingSystem()},
        {QStringLiteral("architecture"), app.architecture()},
        {QStringLiteral("language"), settings.language},
        {QStringLiteral("speech_locale"), locale},
        {QStringLiteral("recognition"),
            settings.allowAppleNetworkSpeech ? QStringLiteral("Apple network permitted")
                                             : QStringLiteral("on-device required")},
        {QStringLiteral("local_speech_supported"),
            text(speech.supportsLocale(locale) && speech.supportsOnDeviceRecognition(locale))},
        {QStringLiteral("quick_model"), quick.model},
        {QStringLiteral("quick_effort"), quick.effort},
        {QStringLiteral("insights_mode"), rawValue(settings.insightMode())},
        {QStringLiteral("web_search"), text(settings.webSearch())},
        {QStringLiteral("model_credentials"), QStringLiteral("server only")},
        {QStringLiteral("signed_in"), text(signedIn)},
        {QStringLiteral("screen_images"), text(settings.screenImages())},
        {QStringLiteral("auto_screen"), text(settings.autoScreen)},
        {QStringLiteral("screen_capture"), text(settings.screenCaptureEnabled())},
    };
}

} // namespace brivane

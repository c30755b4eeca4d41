/*
 * Implements the derived settings that sit over optional stored fields, the migrations run after
 * loading, the per-conversation copy that picks the owner's resume, the comparison that decides
 * whether a model request still fits, and the JSON form. Getters turn an absent stored field into
 * a built-in default, and setters always store a value, so once a setter has run that field is
 * carried explicitly. toJson and fromJson pair every field under the same key, with optional
 * writers and readers for the optional fields.
 */
#include "core/model/Settings.h"

#include "core/policy/QuestionType.h"

#include <cmath>

namespace brivane {

namespace {

// Owner key used for resume selections when no signed-in owner is given.
const QString guestOwner = QStringLiteral("guest");

// A model identifier retired by the model migration of version 0.
constexpr QStringView retiredMiniModel = u"gpt-4.1-mini";

// Values migrateDisplayPreference resets the display fields to; the background opacity also serves
// as its getter's fallback and as the neutral value in matchesContextSettings.
constexpr double defaultOpacity = 1.0;
constexpr double defaultFontSize = 12.0;
constexpr double defaultTextBackgroundOpacity = 0.0;

// NaN is tested first because it fails every comparison and would otherwise be returned unchanged.
// Example: -0.2 gives 0, 1.5 gives 1, 0.4 stays 0.4.
double clampedUnit(double value)
{
    if (std::isnan(value) || value < 0)
        return 0;
    return value > 1 ? 1 : value;
}

} // namespace

// An explicitly unified language wins; otherwise the legacy fields decide: the display name
// "Chinese" or a locale starting with "zh" (e.g. "zh-CN") gives Chinese, anything else English.
ConversationLanguage Settings::conversationLanguage() const
{
    if (unifiedLanguage)
        return *unifiedLanguage;
    if (language == u"Chinese" || speechLocale.startsWith(u"zh"))
        return ConversationLanguage::chinese;
    return ConversationLanguage::english;
}

// Writes all three fields together so the legacy ones cannot disagree with unifiedLanguage
// afterwards.
void Settings::setConversationLanguage(ConversationLanguage value)
{
    unifiedLanguage = value;
    language = displayName(value);
    // Qualified because inside a member function the data member speechLocale hides the free
    // function of that name.
    speechLocale = brivane::speechLocale(value);
}

double Settings::textBackgroundOpacity() const
{
    // Clamping on read as well covers a value loaded from JSON that never went through the setter.
    return clampedUnit(storedTextBackgroundOpacity.value_or(defaultTextBackgroundOpacity));
}

void Settings::setTextBackgroundOpacity(double value)
{
    storedTextBackgroundOpacity = clampedUnit(value);
}

OverlayColor Settings::overlayColor() const
{
    if (!storedOverlayColor)
        return OverlayColor::white;
    // The colour is kept as raw text, so a stored text that overlayColorFromRaw rejects still
    // loads; only this getter falls back.
    return overlayColorFromRaw(*storedOverlayColor).value_or(OverlayColor::white);
}

void Settings::setOverlayColor(OverlayColor color)
{
    storedOverlayColor = rawValue(color);
}

InsightMode Settings::insightMode() const
{
    // An absent choice reads as off here, while web search and screen images below read as on.
    return storedInsightMode.value_or(InsightMode::off);
}

void Settings::setInsightMode(InsightMode mode)
{
    storedInsightMode = mode;
}

bool Settings::webSearch() const
{
    return storedWebSearch.value_or(true);
}

void Settings::setWebSearch(bool enabled)
{
    storedWebSearch = enabled;
}

bool Settings::screenImages() const
{
    return storedScreenImages.value_or(true);
}

void Settings::setScreenImages(bool enabled)
{
    storedScreenImages = enabled;
}

bool Settings::isPersonalConversation() const
{
    // Only the preset derived from the interview-type text matters; behavioural and motivation
    // presets count as personal.
    const QuestionType type = questionTypePreset(interviewType);
    return type == QuestionType::behavioral || type == QuestionType::motivation;
}

bool Settings::screenCaptureEnabled() const
{
    if (screenCaptureOverrides) {
        // Looked up by the exact interview-type text, so "Mixed interview" and "mixed interview"
        // are separate entries.
        const auto found = screenCaptureOverrides->constFind(interviewType);
        if (found != screenCaptureOverrides->cend())
            return found.value();
    }
    // With no override for this type, personal conversations default to capture off and every
    // other type to on.
    return !isPersonalConversation();
}

void Settings::setScreenCaptureEnabled(bool enabled)
{
    // Creates the map on first write; entries for other interview types are kept.
    if (!screenCaptureOverrides)
        screenCaptureOverrides.emplace();
    screenCaptureOverrides->insert(interviewType, enabled);
}

ModelChoice Settings::quickChoice() const
{
    // An explicit answer choice wins; otherwise the quick model pairs with effort "low", except
    // the luna model, which gets the catalogue's no-effort value.
    if (answerChoice)
        return *answerChoice;
    const QString effort = model == modelcatalogue::lunaModel ? modelcatalogue::noEffort.toString() : QStringLiteral("low");
    return ModelChoice{model, effort};
}

void Settings::unifyLanguage()
{
    // Reads the derived language, possibly from the legacy fields, and writes it back so
    // unifiedLanguage is set from then on.
    setConversationLanguage(conversationLanguage());
}

Settings Settings::forConversation(const std::optional<QString> &owner) const
{
    Settings copy = *this;
    // Cleared first so the result holds a resume only when one is recorded for this owner.
    copy.selectedResumeID.reset();
    if (resumeSelections) {
        // An absent owner uses the "guest" key; e.g. owner "u1" with selections {u1: R} gives R,
        // and with no u1 entry gives no resume.
        const auto found = resumeSelections->constFind(owner.value_or(guestOwner));
        if (found != resumeSelections->cend())
            copy.selectedResumeID = found.value();
    }
    return copy;
}

bool Settings::matchesContextSettings(const Settings &other) const
{
    // Compared before neutralising because the override map is cleared below and the effective
    // switch also depends on the interview type.
    if (screenCaptureEnabled() != other.screenCaptureEnabled())
        return false;
    // Sets the fields that do not affect a request to fixed values; the lambda takes its argument
    // by value, so neither original is changed.
    const auto neutral = [](Settings s) {
        s.answerChoice.reset();
        s.screenCaptureOverrides.reset();
        s.storedOverlayColor = rawValue(OverlayColor::white);
        s.storedTextBackgroundOpacity = defaultTextBackgroundOpacity;
        return s;
    };
    Settings mine = neutral(*this);
    const Settings theirs = neutral(other);
    // Public fields outside the request context are copied from the other side so the defaulted
    // equality ignores them.
    mine.opacity = theirs.opacity;
    mine.fontSize = theirs.fontSize;
    mine.displayPreferenceVersion = theirs.displayPreferenceVersion;
    mine.autoScreen = theirs.autoScreen;
    return mine == theirs;
}

bool Settings::migrateDisplayPreference()
{
    // Runs only when the version is absent or below the current one; e.g. a stored version 2
    // resets every display field once and becomes 3, and a later call returns false.
    if (displayPreferenceVersion && *displayPreferenceVersion >= currentDisplayPreferenceVersion)
        return false;
    opacity = defaultOpacity;
    storedTextBackgroundOpacity = defaultTextBackgroundOpacity;
    fontSize = defaultFontSize;
    storedOverlayColor = rawValue(OverlayColor::white);
    displayPreferenceVersion = currentDisplayPreferenceVersion;
    return true;
}

bool Settings::migrateModelPreference()
{
    // An absent version counts as 0.
    const qint64 version = modelPreferenceVersion.value_or(0);
    // Versions 0 and 1 are migrated; 2, the current one, and anything higher return unchanged.
    if (version > 1)
        return false;
    // The retired luna model is replaced from either old version, the retired mini identifier only
    // from version 0; e.g. version 1 holding the mini identifier keeps it and just moves to
    // version 2.
    if (model == modelcatalogue::retiredLunaModel || (version == 0 && model == retiredMiniModel))
        model = modelcatalogue::lunaModel.toString();
    // The version moves on even when the model stays, so a kept model is never revisited.
    modelPreferenceVersion = currentModelPreferenceVersion;
    return true;
}

QJsonObject Settings::toJson() const
{
    // Always-present fields go in directly; optional ones follow through putOptional, with enums
    // written through rawValue and maps through fromMap.
    QJsonObject o{
        {QStringLiteral("company"), company},
        {QStringLiteral("role"), role},
        {QStringLiteral("interviewType"), interviewType},
        {QStringLiteral("jobDescription"), jobDescription},
        {QStringLiteral("language"), language},
        {QStringLiteral("speechLocale"), speechLocale},
        {QStringLiteral("opacity"), opacity},
        {QStringLiteral("fontSize"), fontSize},
        {QStringLiteral("autoScreen"), autoScreen},
        {QStringLiteral("allowAppleNetworkSpeech"), allowAppleNetworkSpeech},
        {QStringLiteral("model"), model},
    };
    json::putOptional(o, QStringLiteral("preparationTargetID"), preparationTargetID);
    json::putOptional(o, QStringLiteral("resumeSelections"), resumeSelections,
                      [](const QMap<QString, QUuid> &map) { return json::fromMap(map, &json::fromUuid); });
    json::putOptional(o, QStringLiteral("selectedResumeID"), selectedResumeID);
    json::putOptional(o, QStringLiteral("unifiedLanguage"), unifiedLanguage,
                      [](ConversationLanguage value) { return rawValue(value); });
    json::putOptional(o, QStringLiteral("displayPreferenceVersion"), displayPreferenceVersion);
    json::putOptional(o, QStringLiteral("storedTextBackgroundOpacity"), storedTextBackgroundOpacity);
    json::putOptional(o, QStringLiteral("storedOverlayColor"), storedOverlayColor);
    json::putOptional(o, QStringLiteral("storedInsightMode"), storedInsightMode,
                      [](InsightMode value) { return rawValue(value); });
    json::putOptional(o, QStringLiteral("storedWebSearch"), storedWebSearch);
    json::putOptional(o, QStringLiteral("storedScreenImages"), storedScreenImages);
    json::putOptional(o, QStringLiteral("screenCaptureOverrides"), screenCaptureOverrides,
                      [](const QMap<QString, bool> &map) { return json::fromMap(map, [](bool on) { return on; }); });
    json::putOptional(o, QStringLiteral("answerChoice"), answerChoice,
                      [](const ModelChoice &choice) { return choice.toJson(); });
    json::putOptional(o, QStringLiteral("modelPreferenceVersion"), modelPreferenceVersion);
    return o;
}

JsonResult<Settings> Settings::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("Settings"));
    // Each optional reader's result replaces the member's default, so the version numbers and
    // stored display fields carry what the file holds rather than the defaults of a new Settings.
    Settings s;
    s.company = r.string(QStringLiteral("company"));
    s.role = r.string(QStringLiteral("role"));
    s.interviewType = r.string(QStringLiteral("interviewType"));
    s.jobDescription = r.string(QStringLiteral("jobDescription"));
    s.preparationTargetID = r.optString(QStringLiteral("preparationTargetID"));
    s.resumeSelections = r.optMap(QStringLiteral("resumeSelections"),
                                  [](const QJsonValue &id) { return json::toUuid(id, QString()); });
    s.selectedResumeID = r.optUuid(QStringLiteral("selectedResumeID"));
    s.language = r.string(QStringLiteral("language"));
    s.speechLocale = r.string(QStringLiteral("speechLocale"));
    s.unifiedLanguage = r.optEnumeration<ConversationLanguage>(QStringLiteral("unifiedLanguage"),
                                                               &conversationLanguageFromRaw);
    s.opacity = r.number(QStringLiteral("opacity"));
    s.displayPreferenceVersion = r.optInteger(QStringLiteral("displayPreferenceVersion"));
    s.storedTextBackgroundOpacity = r.optNumber(QStringLiteral("storedTextBackgroundOpacity"));
    s.storedOverlayColor = r.optString(QStringLiteral("storedOverlayColor"));
    s.fontSize = r.number(QStringLiteral("fontSize"));
    s.storedInsightMode = r.optEnumeration<InsightMode>(QStringLiteral("storedInsightMode"), &insightModeFromRaw);
    s.storedWebSearch = r.optBoolean(QStringLiteral("storedWebSearch"));
    s.storedScreenImages = r.optBoolean(QStringLiteral("storedScreenImages"));
    s.autoScreen = r.boolean(QStringLiteral("autoScreen"));
    s.screenCaptureOverrides = r.optMap(QStringLiteral("screenCaptureOverrides"),
                                        [](const QJsonValue &on) { return json::toBool(on, QString()); });
    s.allowAppleNetworkSpeech = r.boolean(QStringLiteral("allowAppleNetworkSpeech"));
    s.model = r.string(QStringLiteral("model"));
    s.answerChoice = r.optValue(QStringLiteral("answerChoice"), &ModelChoice::fromJson);
    s.modelPreferenceVersion = r.optInteger(QStringLiteral("modelPreferenceVersion"));
    // The reader's finish() receives the assembled settings only after every field has been read.
    return r.finish(std::move(s));
}

} // namespace brivane

/*
 * Checks that Settings encodes to and decodes from a JSON object, migrates older stored display
 * and model preferences, and derives effective values such as conversation language, overlay tint,
 * screen capture and the quick model choice. Tests start from requiredOnly, which holds only the
 * eleven required keys, and add or replace one key at a time with with, so each failure points at
 * one setting. decode wraps Settings::fromJson and records a failure instead of aborting, so a
 * test can go on with a default Settings. The private optional fields are reached only through
 * their setters and getters, and through toJson for what is actually stored.
 */
#include "core/model/Settings.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <cmath>
#include <limits>

using namespace brivane;

namespace settings_test {

const QString resumeA = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString resumeB = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");

// Parses a JSON object literal; the .value() call assumes the text is a valid object, so only
// well-formed literals are passed here.
QJsonObject object(const char *text)
{
    return parseJsonObject(QByteArray(text)).value();
}

// A stored workspace from before any optional setting existed: the required keys only.
QJsonObject requiredOnly()
{
    return object(R"({"company":"Acme","role":"Engineer","interviewType":"Mixed interview","jobDescription":"",
        "language":"English","speechLocale":"en-US","opacity":0.6,"fontSize":15,"autoScreen":true,
        "allowAppleNetworkSpeech":false,"model":"gpt-6-luna"})");
}

// Takes the object by value, so the caller's document stays untouched and calls can nest, as in
// with(with(requiredOnly(), a, x), b, y).
QJsonObject with(QJsonObject json, const QString &key, const QJsonValue &value)
{
    json.insert(key, value);
    return json;
}

Settings decode(const QJsonObject &json)
{
    auto settings = Settings::fromJson(json);
    // The streamed message is only evaluated when the check fails, so error() is reached only when
    // fromJson returned no value.
    EXPECT_TRUE(settings.has_value()) << settings.error().message.toStdString();
    // Falling back to a default Settings lets the rest of the test run and report further failures
    // instead of stopping here.
    return settings.value_or(Settings());
}

QStringList keys(const QJsonObject &json)
{
    QStringList out = json.keys();
    // Sorted so the comparison with a written list does not depend on the order the keys come back
    // in.
    out.sort();
    return out;
}

TEST(Settings, DefaultsEncodeOnlyPresentFieldsAndRoundTrip)
{
    const Settings defaults;
    const QJsonObject json = defaults.toJson();
    // Fifteen keys: the eleven required ones plus the two preference versions and the two stored
    // display values that a default Settings carries; every other optional setting is absent
    // rather than written with its default.
    EXPECT_EQ(keys(json), (QStringList{
                              "allowAppleNetworkSpeech", "autoScreen", "company", "displayPreferenceVersion", "fontSize",
                              "interviewType", "jobDescription", "language", "model", "modelPreferenceVersion",
                              "opacity", "role", "speechLocale", "storedOverlayColor", "storedTextBackgroundOpacity",
                          }));
    EXPECT_EQ(json.value("displayPreferenceVersion"), QJsonValue(3));
    EXPECT_EQ(json.value("storedTextBackgroundOpacity"), QJsonValue(0));
    EXPECT_EQ(json.value("storedOverlayColor"), QJsonValue("White"));
    EXPECT_EQ(json.value("modelPreferenceVersion"), QJsonValue(2));
    EXPECT_EQ(json.value("role"), QJsonValue("Software Engineer"));
    EXPECT_EQ(json.value("interviewType"), QJsonValue("Mixed interview"));
    EXPECT_EQ(json.value("model"), QJsonValue("gpt-6-luna"));
    // The round trip must give back an equal Settings, absent optional fields included.
    EXPECT_EQ(Settings::fromJson(json).value(), defaults);

    // The getters supply defaults for absent fields: English, no text background, white tint,
    // insight off, web search and screen images on; the default interview type is not personal, so
    // screen capture is on.
    EXPECT_EQ(defaults.conversationLanguage(), ConversationLanguage::english);
    EXPECT_EQ(defaults.textBackgroundOpacity(), 0.0);
    EXPECT_EQ(defaults.overlayColor(), OverlayColor::white);
    EXPECT_EQ(defaults.insightMode(), InsightMode::off);
    EXPECT_TRUE(defaults.webSearch());
    EXPECT_TRUE(defaults.screenImages());
    EXPECT_FALSE(defaults.isPersonalConversation());
    EXPECT_TRUE(defaults.screenCaptureEnabled());
    // With no answerChoice, quickChoice pairs the model with effort none for this exact default
    // model name; other names get low, as the quick choice test shows.
    EXPECT_EQ(defaults.quickChoice(), (ModelChoice{"gpt-6-luna", "none"}));
}

TEST(Settings, EveryFieldRoundTripsUnderItsOwnKey)
{
    Settings s;
    s.company = "Acme";
    s.preparationTargetID = "target-1";
    s.resumeSelections = QMap<QString, QUuid>{{"guest", parseUuid(resumeA).value()}};
    s.selectedResumeID = parseUuid(resumeB);
    s.setConversationLanguage(ConversationLanguage::chinese);
    s.setTextBackgroundOpacity(0.25);
    s.setOverlayColor(OverlayColor::blue);
    s.setInsightMode(InsightMode::onDemand);
    s.setWebSearch(false);
    s.setScreenImages(false);
    s.setScreenCaptureEnabled(false);
    s.answerChoice = ModelChoice{"gpt-6-astra", "high"};

    const QJsonObject json = s.toJson();
    // 24 is the 15 default keys plus the nine set here: preparationTargetID, resumeSelections,
    // selectedResumeID, unifiedLanguage, storedInsightMode, storedWebSearch, storedScreenImages,
    // screenCaptureOverrides and answerChoice.
    EXPECT_EQ(json.size(), 24);
    EXPECT_EQ(json.value("unifiedLanguage"), QJsonValue("chinese"));
    // The blue tint is stored under the text Ice, so enum names and stored texts differ.
    EXPECT_EQ(json.value("storedOverlayColor"), QJsonValue("Ice"));
    EXPECT_EQ(json.value("storedInsightMode"), QJsonValue("On demand"));
    EXPECT_EQ(json.value("storedWebSearch"), QJsonValue(false));
    EXPECT_EQ(json.value("storedScreenImages"), QJsonValue(false));
    // The override is keyed by the interview type current when the setter ran, here the default
    // Mixed interview.
    EXPECT_EQ(json.value("screenCaptureOverrides"), QJsonValue(object(R"({"Mixed interview":false})")));
    EXPECT_EQ(json.value("resumeSelections").toObject().value("guest"), QJsonValue(resumeA));
    // UUIDs encode as bare upper-case text, matching the constants.
    EXPECT_EQ(json.value("selectedResumeID"), QJsonValue(resumeB));
    EXPECT_EQ(json.value("answerChoice"), QJsonValue(object(R"({"model":"gpt-6-astra","effort":"high"})")));
    EXPECT_EQ(Settings::fromJson(json).value(), s);

    // The private fields take part in equality.
    Settings other = s;
    other.setWebSearch(true);
    EXPECT_NE(other, s);
}

TEST(Settings, OptionalKeysMissingOrNullReadAbsentNotAsDefaults)
{
    // A null optional key reads as absent, exactly like a missing one.
    Settings s = decode(with(requiredOnly(), "storedInsightMode", QJsonValue::Null));
    const QJsonObject back = s.toJson();
    // Encoding writes back only the eleven required keys, because absent optionals, the two
    // versions and the display values among them, produce no key.
    EXPECT_EQ(keys(back), keys(requiredOnly()));
    // Not equal to a default Settings, which stores the versions and display values this document
    // lacks.
    EXPECT_NE(s, Settings());
    // The derived values still supply their defaults.
    EXPECT_EQ(s.textBackgroundOpacity(), 0.0);
    EXPECT_EQ(s.overlayColor(), OverlayColor::white);
    EXPECT_EQ(s.insightMode(), InsightMode::off);
    EXPECT_TRUE(s.webSearch());
    EXPECT_TRUE(s.screenImages());
    // Unknown keys are ignored; integral numbers read as versions.
    Settings extra = decode(with(with(requiredOnly(), "futureSetting", 7), "displayPreferenceVersion", 2.0));
    // 2.0 has no fractional part, so it is accepted as version 2, while 2.5 in the malformed list
    // is rejected.
    EXPECT_EQ(extra.displayPreferenceVersion, 2);
}

TEST(Settings, MalformedDocumentsFailWhole)
{
    const char *required[] = {"company", "role", "interviewType", "jobDescription", "language", "speechLocale",
                              "opacity", "fontSize", "autoScreen", "allowAppleNetworkSpeech", "model"};
    // Each required key is removed, then set to null; either way the whole document must fail.
    for (const char *key : required) {
        QJsonObject missing = requiredOnly();
        missing.remove(key);
        EXPECT_FALSE(Settings::fromJson(missing).has_value()) << "missing " << key;
        EXPECT_FALSE(Settings::fromJson(with(requiredOnly(), key, QJsonValue::Null)).has_value()) << "null " << key;
    }

    // Each entry swaps one key for a wrong type or an unaccepted text: unifiedLanguage takes
    // lower-case raw values, so English and french fail; insight mode text must match exactly, so
    // On Demand fails where On demand passes; a UUID must be complete and unbraced; every
    // resumeSelections value must be a UUID string.
    const std::pair<const char *, QJsonValue> bad[] = {
        {"company", 1},
        {"opacity", "1.0"},
        {"fontSize", true},
        {"autoScreen", 1},
        {"allowAppleNetworkSpeech", "false"},
        {"model", QJsonObject{{"model", "gpt-6-luna"}}},
        {"preparationTargetID", 5},
        {"displayPreferenceVersion", 2.5},
        {"displayPreferenceVersion", "3"},
        {"modelPreferenceVersion", true},
        {"storedTextBackgroundOpacity", "0.5"},
        {"storedOverlayColor", 1},
        {"storedWebSearch", 0},
        {"storedScreenImages", "true"},
        {"unifiedLanguage", "English"},
        {"unifiedLanguage", "french"},
        {"storedInsightMode", "auto"},
        {"storedInsightMode", "On Demand"},
        {"selectedResumeID", "6F9619FF-8B86-D011-B42D"},
        {"selectedResumeID", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
        {"selectedResumeID", 1},
        {"resumeSelections", QJsonObject{{"guest", "not-a-uuid"}}},
        {"resumeSelections", QJsonObject{{"guest", QJsonValue::Null}}},
        {"resumeSelections", QJsonArray{resumeA}},
        {"screenCaptureOverrides", QJsonObject{{"Mixed interview", "off"}}},
        {"screenCaptureOverrides", true},
        {"answerChoice", QJsonObject{{"model", "gpt-6-luna"}}},
        {"answerChoice", "gpt-6-luna"},
    };
    for (const auto &[key, value] : bad) {
        auto result = Settings::fromJson(with(requiredOnly(), key, value));
        ASSERT_FALSE(result.has_value()) << key << " = " << encodeJson(value).value().toStdString();
        // The error message must name the offending key, so a failed load can be traced to one
        // setting.
        EXPECT_TRUE(result.error().message.contains(QLatin1StringView(key))) << result.error().message.toStdString();
    }
    // A top-level array is not a settings object and fails too.
    EXPECT_FALSE(Settings::fromJson(QJsonValue(QJsonArray())).has_value());

    // Lower-case UUID text is the same id.
    Settings lower = decode(with(requiredOnly(), "selectedResumeID", resumeA.toLower()));
    // Read without regard to case, the id is written back in upper case.
    EXPECT_EQ(lower.toJson().value("selectedResumeID"), QJsonValue(resumeA));
}

TEST(Settings, DisplayMigrationResetsOlderDisplaySettingsOnce)
{
    struct Case {
        std::optional<qint64> version;
        bool changes;
    };
    // Versions below 3, a missing one included, migrate; 3 and above are left alone.
    const Case cases[] = {{std::nullopt, true}, {0, true}, {2, true}, {3, false}, {4, false}};
    for (const Case &c : cases) {
        // A Jade tint and a 0.4 text background are the display values a migration must reset.
        QJsonObject json = with(requiredOnly(), "storedOverlayColor", "Jade");
        json.insert("storedTextBackgroundOpacity", 0.4);
        if (c.version)
            json.insert("displayPreferenceVersion", *c.version);
        Settings s = decode(json);
        const Settings before = s;
        EXPECT_EQ(s.migrateDisplayPreference(), c.changes) << c.version.value_or(-1);
        if (!c.changes) {
            EXPECT_EQ(s, before);
            // 0.6 is the opacity from requiredOnly, untouched when no migration runs.
            EXPECT_EQ(s.opacity, 0.6);
            continue;
        }
        // A migration sets opacity to 1.0, font size to 12, the tint to White and the text
        // background to 0, stamps version 3, and leaves unrelated fields such as company alone.
        EXPECT_EQ(s.opacity, 1.0);
        EXPECT_EQ(s.fontSize, 12.0);
        EXPECT_EQ(s.overlayColor(), OverlayColor::white);
        EXPECT_EQ(s.toJson().value("storedOverlayColor"), QJsonValue("White"));
        EXPECT_EQ(s.toJson().value("storedTextBackgroundOpacity"), QJsonValue(0));
        EXPECT_EQ(s.displayPreferenceVersion, 3);
        EXPECT_EQ(s.company, QStringLiteral("Acme"));
        // Once version 3 is stamped, a second call reports no change, so the reset happens only
        // once.
        EXPECT_FALSE(s.migrateDisplayPreference());
    }
}

TEST(Settings, ModelMigrationRetiresOldModelsOnce)
{
    struct Case {
        std::optional<qint64> version;
        const char *model;
        bool changes;
        const char *after;
    };
    // A missing or 0 version replaces both retired names with the default model; version 1
    // replaces only the second, matched case-sensitively; from version 2 nothing changes. Below 2
    // the call reports a change even when the name is kept, because it still stamps version 2.
    const Case cases[] = {
        {std::nullopt, "gpt-4.1-mini", true, "gpt-6-luna"},
        {0, "gpt-4.1-mini", true, "gpt-6-luna"},
        {1, "gpt-4.1-mini", true, "gpt-4.1-mini"},
        {std::nullopt, "gpt-5.6-luna", true, "gpt-6-luna"},
        {1, "gpt-5.6-luna", true, "gpt-6-luna"},
        {std::nullopt, "gpt-6.1-sol", true, "gpt-6.1-sol"},
        {1, "GPT-5.6-luna", true, "GPT-5.6-luna"},
        {2, "gpt-5.6-luna", false, "gpt-5.6-luna"},
        {2, "gpt-4.1-mini", false, "gpt-4.1-mini"},
        {5, "gpt-4.1-mini", false, "gpt-4.1-mini"},
    };
    for (const Case &c : cases) {
        QJsonObject json = with(requiredOnly(), "model", c.model);
        if (c.version)
            json.insert("modelPreferenceVersion", *c.version);
        Settings s = decode(json);
        const std::string label = std::string(c.model) + " v" + std::to_string(c.version.value_or(-1));
        EXPECT_EQ(s.migrateModelPreference(), c.changes) << label;
        EXPECT_EQ(s.model, QString::fromUtf8(c.after)) << label;
        // A changed record carries version 2; an untouched one keeps whatever version it had.
        EXPECT_EQ(s.modelPreferenceVersion, c.changes ? 2 : c.version) << label;
        EXPECT_FALSE(s.migrateModelPreference()) << label;
    }
}

TEST(Settings, ConversationLanguageFallsBackToTheLegacyFields)
{
    struct Case {
        const char *language;
        const char *speechLocale;
        ConversationLanguage expected;
    };
    // Chinese is chosen by the exact language text Chinese or by a speech locale of zh, zh-CN or
    // zh-TW; the checks are case-sensitive, and anything else, French included, falls back to
    // English.
    const Case cases[] = {
        {"English", "en-US", ConversationLanguage::english},
        {"Chinese", "en-US", ConversationLanguage::chinese},
        {"English", "zh-CN", ConversationLanguage::chinese},
        {"English", "zh-TW", ConversationLanguage::chinese},
        {"English", "zh", ConversationLanguage::chinese},
        {"chinese", "en-US", ConversationLanguage::english},
        {"English", "ZH-CN", ConversationLanguage::english},
        {"French", "fr-FR", ConversationLanguage::english},
    };
    for (const Case &c : cases) {
        Settings s;
        s.language = QString::fromUtf8(c.language);
        s.speechLocale = QString::fromUtf8(c.speechLocale);
        EXPECT_EQ(s.conversationLanguage(), c.expected) << c.language << " " << c.speechLocale;

        // Unifying keeps the language and makes the legacy fields agree.
        s.unifyLanguage();
        EXPECT_EQ(s.conversationLanguage(), c.expected);
        EXPECT_EQ(s.language, displayName(c.expected));
        EXPECT_EQ(s.speechLocale, speechLocale(c.expected));
        EXPECT_EQ(s.toJson().value("unifiedLanguage"), QJsonValue(rawValue(c.expected)));
    }

    // A stored unified language wins over the legacy fields.
    Settings stored = decode(with(with(requiredOnly(), "unifiedLanguage", "english"), "speechLocale", "zh-CN"));
    EXPECT_EQ(stored.conversationLanguage(), ConversationLanguage::english);

    Settings s;
    s.language = "Chinese";
    // Setting the language rewrites both legacy fields to agree, overwriting the Chinese written
    // just above.
    s.setConversationLanguage(ConversationLanguage::english);
    EXPECT_EQ(s.language, QStringLiteral("English"));
    EXPECT_EQ(s.speechLocale, QStringLiteral("en-US"));
    EXPECT_EQ(s.toJson().value("unifiedLanguage"), QJsonValue("english"));
}

TEST(Settings, TextBackgroundOpacityIsClampedOnReadAndWrite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Writes outside 0 to 1 clamp to the nearer end, infinities included, and NaN reads as 0.
    const std::pair<double, double> cases[] = {
        {0.5, 0.5}, {1.7, 1.0}, {-0.2, 0.0}, {0.0, 0.0}, {1.0, 1.0}, {nan, 0.0},
        {std::numeric_limits<double>::infinity(), 1.0}, {-std::numeric_limits<double>::infinity(), 0.0},
    };
    for (const auto &[written, read] : cases) {
        Settings s;
        s.setTextBackgroundOpacity(written);
        EXPECT_EQ(s.textBackgroundOpacity(), read) << written;
        // What is stored is already clamped, so it always encodes.
        EXPECT_EQ(s.toJson().value("storedTextBackgroundOpacity"), QJsonValue(read)) << written;
    }
    // A stored file outside the range is clamped when read, not repaired.
    Settings stored = decode(with(requiredOnly(), "storedTextBackgroundOpacity", 5));
    EXPECT_EQ(stored.textBackgroundOpacity(), 1.0);
    // The raw 5 is kept on encode; only the getter clamps.
    EXPECT_EQ(stored.toJson().value("storedTextBackgroundOpacity"), QJsonValue(5));
}

TEST(Settings, OverlayColorReadsWhiteForUnknownTints)
{
    // Stored texts must match exactly, so lower-case sand, the enum-like blue and an empty string
    // all read as white.
    const std::pair<const char *, OverlayColor> cases[] = {
        {"White", OverlayColor::white}, {"Ice", OverlayColor::blue},  {"Jade", OverlayColor::jade},
        {"Sand", OverlayColor::sand},   {"sand", OverlayColor::white}, {"blue", OverlayColor::white},
        {"", OverlayColor::white},
    };
    for (const auto &[stored, expected] : cases) {
        Settings s = decode(with(requiredOnly(), "storedOverlayColor", stored));
        EXPECT_EQ(s.overlayColor(), expected) << stored;
        // Whatever text was stored, known or not, is written back unchanged.
        EXPECT_EQ(s.toJson().value("storedOverlayColor"), QJsonValue(stored));
    }
    Settings s;
    s.setOverlayColor(OverlayColor::lavender);
    EXPECT_EQ(s.toJson().value("storedOverlayColor"), QJsonValue("Lavender"));
}

TEST(Settings, InsightAndScreenImageSwitchesStoreWhatIsWritten)
{
    Settings s;
    s.setInsightMode(InsightMode::automatic);
    s.setWebSearch(true);
    s.setScreenImages(false);
    EXPECT_EQ(s.insightMode(), InsightMode::automatic);
    EXPECT_TRUE(s.webSearch());
    EXPECT_FALSE(s.screenImages());
    const QJsonObject json = s.toJson();
    // Automatic mode is stored under the text Auto.
    EXPECT_EQ(json.value("storedInsightMode"), QJsonValue("Auto"));
    // Writing the default still stores it.
    EXPECT_EQ(json.value("storedWebSearch"), QJsonValue(true));
    // A stored true differs from an absent web search even though both read true.
    EXPECT_NE(s, Settings());
    Settings back = Settings::fromJson(json).value();
    EXPECT_EQ(back.insightMode(), InsightMode::automatic);
    EXPECT_FALSE(back.screenImages());
}

TEST(Settings, ScreenCaptureDefaultsByInterviewTypeAndRemembersEachType)
{
    // In these cases, the behavioural, HR, recruiter, motivation and people-skills types are
    // personal and turn capture off, while the technical ones and the default Mixed interview are
    // not.
    const std::pair<const char *, bool> personal[] = {
        {"Mixed interview", false}, {"Behavioral interview", true}, {"HR screen", true},
        {"Recruiter call", true},   {"Motivation", true},           {"People skills", true},
        {"System design", false},   {"Coding", false},              {"Chrome basics", false},
    };
    for (const auto &[type, isPersonal] : personal) {
        Settings s;
        s.interviewType = QString::fromUtf8(type);
        EXPECT_EQ(s.isPersonalConversation(), isPersonal) << type;
        EXPECT_EQ(s.screenCaptureEnabled(), !isPersonal) << type;
    }

    Settings s;
    s.interviewType = "Behavioral interview";
    EXPECT_FALSE(s.screenCaptureEnabled());
    // The override is stored for the current interview type only.
    s.setScreenCaptureEnabled(true);
    EXPECT_TRUE(s.screenCaptureEnabled());
    EXPECT_EQ(s.toJson().value("screenCaptureOverrides"), QJsonValue(object(R"({"Behavioral interview":true})")));
    // Only that exact text is overridden.
    s.interviewType = "behavioral interview";
    EXPECT_FALSE(s.screenCaptureEnabled());
    s.interviewType = "Mixed interview";
    // Mixed interview has no override yet, so it keeps its default of on.
    EXPECT_TRUE(s.screenCaptureEnabled());
    s.setScreenCaptureEnabled(false);
    EXPECT_FALSE(s.screenCaptureEnabled());
    s.interviewType = "Behavioral interview";
    // Each type keeps its own override, so switching back restores the earlier choice.
    EXPECT_TRUE(s.screenCaptureEnabled());

    // A present but empty map falls back to the default.
    Settings empty = decode(with(with(requiredOnly(), "screenCaptureOverrides", QJsonObject()), "interviewType", "HR"));
    // HR is personal and has no entry, so capture stays off; the empty map itself survives
    // encoding.
    EXPECT_FALSE(empty.screenCaptureEnabled());
    EXPECT_EQ(empty.toJson().value("screenCaptureOverrides"), QJsonValue(QJsonObject()));
}

TEST(Settings, QuickChoicePrefersTheExplicitAnswerChoice)
{
    struct Case {
        const char *model;
        std::optional<ModelChoice> answerChoice;
        ModelChoice expected;
    };
    // Without answerChoice the effort is none only for the exact default model name and low for
    // any other, an upper-case spelling included; an answerChoice replaces both model and effort.
    const Case cases[] = {
        {"gpt-6-luna", std::nullopt, {"gpt-6-luna", "none"}},
        {"gpt-6.1-sol", std::nullopt, {"gpt-6.1-sol", "low"}},
        {"gpt-5.6-luna", std::nullopt, {"gpt-5.6-luna", "low"}},
        {"GPT-6-LUNA", std::nullopt, {"GPT-6-LUNA", "low"}},
        {"gpt-6-luna", ModelChoice{"gpt-6-astra", "max"}, {"gpt-6-astra", "max"}},
    };
    for (const Case &c : cases) {
        Settings s;
        s.model = QString::fromUtf8(c.model);
        s.answerChoice = c.answerChoice;
        EXPECT_EQ(s.quickChoice(), c.expected) << c.model;
    }
}

TEST(Settings, ForConversationPicksTheOwnersResume)
{
    const QUuid a = parseUuid(resumeA).value();
    const QUuid b = parseUuid(resumeB).value();
    const QString user = QStringLiteral("A1B2C3D4-0000-4000-8000-000000000001");
    struct Case {
        std::optional<QMap<QString, QUuid>> selections;
        std::optional<QString> owner;
        std::optional<QUuid> expected;
    };
    // No owner reads the guest entry; any other owner must match a key exactly, so a lower-cased
    // id finds nothing; an empty or absent map gives no resume.
    const Case cases[] = {
        {QMap<QString, QUuid>{{"guest", a}}, std::nullopt, a},
        {QMap<QString, QUuid>{{"guest", a}}, QStringLiteral("guest"), a},
        {QMap<QString, QUuid>{{"guest", a}}, user, std::nullopt},
        {QMap<QString, QUuid>{{"guest", a}, {user, b}}, user, b},
        {QMap<QString, QUuid>{{"guest", a}, {user, b}}, user.toLower(), std::nullopt},
        {QMap<QString, QUuid>{}, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        Settings s;
        s.company = "Acme";
        s.resumeSelections = c.selections;
        s.selectedResumeID = b; // replaced whatever it held
        const Settings copy = s.forConversation(c.owner);
        EXPECT_EQ(copy.selectedResumeID, c.expected) << c.owner.value_or("(none)").toStdString();
        // Apart from selectedResumeID, the copy must equal the original field for field.
        Settings rest = copy;
        rest.selectedResumeID = s.selectedResumeID;
        EXPECT_EQ(rest, s);
    }
}

TEST(Settings, ContextSettingsIgnoreDisplayAndQuickChoice)
{
    struct Case {
        const char *name;
        void (*change)(Settings &);
        bool matches;
    };
    // Display values, font, tint, auto screen, answer choice and display version are ignored.
    // Writing the default web search or insight mode still differs, since the stored value is
    // compared, while a screen capture override differs only when it changes capture for the
    // current interview type.
    const Case cases[] = {
        {"same", [](Settings &) {}, true},
        {"font size", [](Settings &s) { s.fontSize = 20; }, true},
        {"opacity", [](Settings &s) { s.opacity = 0.5; }, true},
        {"tint", [](Settings &s) { s.setOverlayColor(OverlayColor::sand); }, true},
        {"text background", [](Settings &s) { s.setTextBackgroundOpacity(0.7); }, true},
        {"auto screen", [](Settings &s) { s.autoScreen = false; }, true},
        {"answer choice", [](Settings &s) { s.answerChoice = ModelChoice{"gpt-6-astra", "max"}; }, true},
        {"display version", [](Settings &s) { s.displayPreferenceVersion.reset(); }, true},
        {"override keeping the default", [](Settings &s) { s.setScreenCaptureEnabled(true); }, true},
        {"override of another type", [](Settings &s) {
             s.interviewType = "HR";
             s.setScreenCaptureEnabled(false);
             s.interviewType = "Mixed interview";
         }, true},
        {"model", [](Settings &s) { s.model = "gpt-6.1-sol"; }, false},
        {"web search", [](Settings &s) { s.setWebSearch(true); }, false},
        {"screen images", [](Settings &s) { s.setScreenImages(false); }, false},
        {"insight mode", [](Settings &s) { s.setInsightMode(InsightMode::off); }, false},
        {"override flipping capture", [](Settings &s) { s.setScreenCaptureEnabled(false); }, false},
        {"company", [](Settings &s) { s.company = "Other"; }, false},
        {"unified language", [](Settings &s) { s.unifyLanguage(); }, false},
        {"selected resume", [](Settings &s) { s.selectedResumeID = QUuid::createUuid(); }, false},
        {"model version", [](Settings &s) { s.modelPreferenceVersion = 1; }, false},
        {"network speech", [](Settings &s) { s.allowAppleNetworkSpeech = true; }, false},
    };
    for (const Case &c : cases) {
        Settings base;
        base.company = "Acme";
        const Settings other = [&] {
            Settings s = base;
            c.change(s);
            return s;
        }();
        // Checked from both sides, so the result must not depend on which Settings is the
        // receiver.
        EXPECT_EQ(base.matchesContextSettings(other), c.matches) << c.name;
        EXPECT_EQ(other.matchesContextSettings(base), c.matches) << c.name;
    }
}

} // namespace settings_test

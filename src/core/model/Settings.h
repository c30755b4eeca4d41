#pragma once

#include "core/foundation/Json.h"
#include "core/insights/InsightMode.h"
#include "core/model/ConversationLanguage.h"
#include "core/model/OverlayColor.h"
#include "core/modelservice/ModelCatalogue.h"
#include "core/modelservice/ModelChoice.h"

#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

namespace brivane {

// The user's settings of one workspace: today's conversation, capture, the floating
// panel's display, and model and insight choices.
//
// Settings added after the first release live in private optional fields read through
// derived values with built-in defaults, so an older stored workspace reads with those
// defaults. The private fields still take part in equality and in the JSON form, under
// their own names.
struct Settings {
    QString company;
    QString role = QStringLiteral("Software Engineer");
    QString interviewType = QStringLiteral("Mixed interview");
    QString jobDescription;
    std::optional<QString> preparationTargetID;
    // Chosen resume per owner key: the signed-in user's id text, or "guest".
    std::optional<QMap<QString, QUuid>> resumeSelections;
    // Resume in effect for the current conversation; set by forConversation().
    std::optional<QUuid> selectedResumeID;
    QString language = QStringLiteral("English"); // legacy: display name of the conversation language
    QString speechLocale = QStringLiteral("en-US"); // legacy: recogniser locale
    double opacity = 1.0;
    std::optional<qint64> displayPreferenceVersion = currentDisplayPreferenceVersion;
    double fontSize = 12.0; // points
    bool autoScreen = true;
    bool allowAppleNetworkSpeech = false;
    // Quick-answer model when no answerChoice is set.
    QString model = modelcatalogue::lunaModel.toString();
    std::optional<ModelChoice> answerChoice;
    std::optional<qint64> modelPreferenceVersion = currentModelPreferenceVersion;

    static constexpr qint64 currentDisplayPreferenceVersion = 3;
    static constexpr qint64 currentModelPreferenceVersion = 2;

    // Derived values.
    [[nodiscard]] ConversationLanguage conversationLanguage() const;
    // Also rewrites the two legacy language fields to match.
    void setConversationLanguage(ConversationLanguage language);
    // Clamped to 0...1; not a number reads 0.
    [[nodiscard]] double textBackgroundOpacity() const;
    void setTextBackgroundOpacity(double value);
    // White when unset or unknown.
    [[nodiscard]] OverlayColor overlayColor() const;
    void setOverlayColor(OverlayColor color);
    [[nodiscard]] InsightMode insightMode() const;
    void setInsightMode(InsightMode mode);
    [[nodiscard]] bool webSearch() const;
    void setWebSearch(bool enabled);
    [[nodiscard]] bool screenImages() const;
    void setScreenImages(bool enabled);
    // Behavioural, motivation and HR or recruiter conversations.
    [[nodiscard]] bool isPersonalConversation() const;
    // The user's last choice for this exact interview type, else on except for personal
    // conversations. Writing remembers it for the current interview type only.
    [[nodiscard]] bool screenCaptureEnabled() const;
    void setScreenCaptureEnabled(bool enabled);
    [[nodiscard]] ModelChoice quickChoice() const;

    // Makes the legacy language fields agree with conversationLanguage() and stores it.
    void unifyLanguage();
    // A copy whose selectedResumeID is the resume chosen for `owner` ("guest" when absent),
    // or absent when none is chosen.
    [[nodiscard]] Settings forConversation(const std::optional<QString> &owner) const;
    // Whether a model request built from these settings still fits `other`: display
    // settings, the quick-answer choice and the override map are left out, the effective
    // screen-capture switch is compared instead.
    [[nodiscard]] bool matchesContextSettings(const Settings &other) const;

    // One-time migrations run after loading; each returns whether it changed anything.
    [[nodiscard]] bool migrateDisplayPreference();
    [[nodiscard]] bool migrateModelPreference();

    bool operator==(const Settings &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<Settings> fromJson(const QJsonValue &value);

private:
    std::optional<ConversationLanguage> unifiedLanguage;
    std::optional<double> storedTextBackgroundOpacity = 0.0;
    std::optional<QString> storedOverlayColor = rawValue(OverlayColor::white);
    std::optional<InsightMode> storedInsightMode;
    std::optional<bool> storedWebSearch;
    std::optional<bool> storedScreenImages;
    // Screen capture per exact interview-type text.
    std::optional<QMap<QString, bool>> screenCaptureOverrides;
};

} // namespace brivane

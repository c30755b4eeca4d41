#pragma once

#include "core/capture/ScreenAccessCheck.h"
#include "core/model/ConversationLanguage.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace brivane {

// What the Prepare page shows and allows for the session's flags and settings: plain rules
// over values, so the page only lays them out.
class PreparePageState
{
public:
    static inline const QString eyebrow = QStringLiteral("BRING YOUR EXPERIENCE");
    static inline const QString title = QStringLiteral("Prepare");
    static inline const QString subtitle
        = QStringLiteral("Choose your target, set today’s focus, and start when you’re ready.");
    static inline const QString languageBox = QStringLiteral("Conversation language / 对话语言");
    static inline const QString languageLabel = QStringLiteral("Language / 语言");
    static inline const QString insightsBox = QStringLiteral("Insights & search");
    static inline const QString captureBox = QStringLiteral("Automatic capture");
    static inline const QString worksAcross = QStringLiteral("Works across Zoom, Google Meet and other apps.");
    static inline const QString systemAudio = QStringLiteral("System audio · all apps except brivane");
    static inline const QString screenContent
        = QStringLiteral("Screen content · optional; system audio continues when off");
    static inline const QString screenDefaults = QStringLiteral(
        "HR / Recruiter chat, Behavioral and Motivation default to screen capture off. You can change it during the "
        "interview.");
    static inline const QString captureNote = QStringLiteral(
        "Uses the default microphone and all system audio, including other tabs and notifications. Headphones help "
        "keep the two sides separate. Screen reading follows visible content as you switch tabs or apps; brivane "
        "itself is excluded.");
    static inline const QString inputsConnect
        = QStringLiteral("Inputs connect automatically when the conversation begins.");
    static inline const QString aiAccount
        = QStringLiteral("AI uses your brivane account · connection check in Settings");
    static inline const QString demoTitle = QStringLiteral("Try offline demo");
    static inline const QString exportTitle = QStringLiteral("Export last session…");
    static inline const QString privacy = QStringLiteral(
        "Audio stays on device when local recognition is available and required. With AI enabled, relevant transcript "
        "excerpts, OCR text and selected knowledge are sent to OpenAI. Bounded question and role keywords are sent "
        "to brivane to search shared references. When screen images are enabled, relevant screen crops may be sent "
        "to OpenAI for code, diagrams or uncertain OCR. brivane is excluded. Images are not saved to history or sent "
        "to public web research. Raw audio is not sent to OpenAI. Completed sessions are saved on this computer. "
        "When signed in, knowledge and completed session text sync to your private web account. For post-session "
        "reports, text requests, responses and decision evidence are saved locally independently of Debug. After "
        "each session, this text evidence uploads to your private account for a background AI review. Scoring sends "
        "relevant text to OpenAI. After upload, closing the app does not stop the review. Detailed evidence expires "
        "after 30 days; reports remain until you delete the conversation.");
    static constexpr int startButtonWidth = 150;

    // The language picker, the screen-access check and both start buttons: not while a
    // session starts or runs.
    [[nodiscard]] static bool sessionControlsEnabled(bool active, bool busy) { return !active && !busy; }
    [[nodiscard]] static QString startTitle(bool busy);
    [[nodiscard]] static QString languageNote(ConversationLanguage language);
    // "English" and "中文", the picker's options.
    [[nodiscard]] static QString languageOption(ConversationLanguage language);
    // The screen-access button.
    [[nodiscard]] static QString screenAccessTitle(const ScreenAccessCheck &check);
    // The feedback row's second line: only for a ready check, the time of day of the check
    // in the locale's short time format.
    [[nodiscard]] static std::optional<QString> lastChecked(
        const ScreenAccessCheck &check, const QLocale &locale = QLocale());
    // "Automatically read screen changes" needs screen capture; it keeps its value.
    [[nodiscard]] static bool autoScreenEnabled(bool screenCaptureEnabled) { return screenCaptureEnabled; }
};

} // namespace brivane

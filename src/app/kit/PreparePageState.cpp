/*
 * Turns the conversation language, session flags and the screen-access check into the Prepare
 * page's button titles and notes. Every function is static and reads only its arguments, so the
 * page can call them on any refresh.
 */
#include "app/kit/PreparePageState.h"

namespace brivane {

QString PreparePageState::startTitle(bool busy)
{
    return busy ? QStringLiteral("Starting…") : QStringLiteral("Start conversation");
}

QString PreparePageState::languageNote(ConversationLanguage language)
{
    // Every language other than chinese gets the English note.
    return language == ConversationLanguage::chinese
        ? QStringLiteral("字幕识别、读屏与 AI 提示统一使用中文。")
        : QStringLiteral("Captions, screen reading and AI answers use English.");
}

QString PreparePageState::languageOption(ConversationLanguage language)
{
    return language == ConversationLanguage::chinese ? QStringLiteral("中文") : QStringLiteral("English");
}

QString PreparePageState::screenAccessTitle(const ScreenAccessCheck &check)
{
    return check.state() == ScreenAccessCheck::State::checking ? QStringLiteral("Checking…")
                                                               : QStringLiteral("Check screen access");
}

std::optional<QString> PreparePageState::lastChecked(const ScreenAccessCheck &check, const QLocale &locale)
{
    // Any state but ready gives no text; ScreenAccessFeedback then hides its second line.
    if (check.state() != ScreenAccessCheck::State::ready)
        return std::nullopt;
    // Only the local time of day is shown, in the locale's short format, e.g. "Last checked 14:05.
    // Audio connects when you start." under a 24-hour locale.
    return QStringLiteral("Last checked ")
        + locale.toString(check.checkedAt().toLocalTime().time(), QLocale::ShortFormat)
        + QStringLiteral(". Audio connects when you start.");
}

} // namespace brivane

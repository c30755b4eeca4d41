/*
 * Maps each ConversationLanguage to its stored raw value, its display name and the locale strings
 * given to the recognisers. Each mapping tests for chinese and treats any other value as English.
 */
#include "core/model/ConversationLanguage.h"

namespace brivane {

QString rawValue(ConversationLanguage language)
{
    return language == ConversationLanguage::chinese ? QStringLiteral("chinese") : QStringLiteral("english");
}

std::optional<ConversationLanguage> conversationLanguageFromRaw(QStringView raw)
{
    // Exact, case-sensitive match on the raw values only: "english" parses, but the display name
    // "English" does not.
    if (raw == u"english")
        return ConversationLanguage::english;
    if (raw == u"chinese")
        return ConversationLanguage::chinese;
    return std::nullopt;
}

QString displayName(ConversationLanguage language)
{
    return language == ConversationLanguage::chinese ? QStringLiteral("Chinese") : QStringLiteral("English");
}

QString speechLocale(ConversationLanguage language)
{
    return language == ConversationLanguage::chinese ? QStringLiteral("zh-CN") : QStringLiteral("en-US");
}

QString ocrLocale(ConversationLanguage language)
{
    return language == ConversationLanguage::chinese ? QStringLiteral("zh-Hans") : QStringLiteral("en-US");
}

} // namespace brivane

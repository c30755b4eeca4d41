#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace brivane {

// The language of the conversation.
enum class ConversationLanguage { english, chinese };

inline constexpr std::array<ConversationLanguage, 2> allConversationLanguages{ConversationLanguage::english,
                                                                              ConversationLanguage::chinese};

[[nodiscard]] QString rawValue(ConversationLanguage language);
[[nodiscard]] std::optional<ConversationLanguage> conversationLanguageFromRaw(QStringView raw);
// Display name, also the legacy `language` setting.
[[nodiscard]] QString displayName(ConversationLanguage language);
// Locale given to the speech recogniser.
[[nodiscard]] QString speechLocale(ConversationLanguage language);
// Recognition language given to the screen-text recogniser.
[[nodiscard]] QString ocrLocale(ConversationLanguage language);

} // namespace brivane

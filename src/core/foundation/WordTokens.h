#pragma once

#include <QStringList>
#include <QStringView>

namespace brivane {

// The words of a text by ICU's word break rules, in order: spaces and punctuation are
// left out, numbers count as words, and Chinese and Japanese runs are split into
// dictionary words (not one piece per ideograph).
[[nodiscard]] QStringList wordTokens(QStringView text);

} // namespace brivane

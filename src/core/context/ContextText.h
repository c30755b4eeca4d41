#pragma once

#include <QList>
#include <QRegularExpression>
#include <QStringView>

namespace brivane::ContextText {

// Lines that carry a constraint: digits, negations, obligations, conditions, hedges, code
// keywords and signs, a complexity bound, and their Chinese counterparts. Case-insensitive.
// Picks both the critical lines kept by a history summary and the task evidence lines.
[[nodiscard]] const QRegularExpression &constraintExpression();

// An interviewer turn that moves the conversation to another task. Case-insensitive.
[[nodiscard]] const QRegularExpression &topicChangeExpression();

// The text split at every newline character (LF, VT, FF, CR, NEL, U+2028, U+2029), each
// character a separator of its own: consecutive breaks give empty lines, and a text
// without breaks (the empty text included) is one line.
[[nodiscard]] QList<QStringView> lines(QStringView text);

} // namespace brivane::ContextText

#pragma once

#include "core/policy/QuestionPolicy.h"

#include <QString>

namespace brivane {

// The instruction texts of the model requests, byte for byte as the service expects them.
// `language` is the settings' stored language name ("English" or "Chinese").
namespace ModelInstructions {

// The routing request: the routing policy, the fixed routing rules and the language line.
[[nodiscard]] QString interpret(const QString &language);
// The single personal turn: the routing instructions, the policy's quick channel and the
// personal-turn rules.
[[nodiscard]] QString personalTurn(const QString &language, const QuestionPolicy &policy);
// The answer request; `answerRequired` adds the output contract.
[[nodiscard]] QString generate(const QString &language, const QuestionPolicy &policy, bool answerRequired);
// Appended to the answer request when it is asked once more after an empty answer.
[[nodiscard]] const QString &repair();
// The history compaction request.
[[nodiscard]] const QString &compact();
// The connection check.
[[nodiscard]] const QString &verify();

} // namespace ModelInstructions

} // namespace brivane

#pragma once

#include <QJsonObject>

namespace brivane {

// The strict JSON schemas the model's answers must follow, one per response name. Each is
// built once and handed out as a shared copy.
namespace ModelSchemas {

// The router's decision ("interview_event").
[[nodiscard]] QJsonObject interpretation();
// The long parts of an answer (kind/title/content).
[[nodiscard]] QJsonObject sections();
// The short answer ("interview_hint").
[[nodiscard]] QJsonObject hint();
// The short answer where one is required: should_show true, title and body not empty.
[[nodiscard]] QJsonObject requiredHint();
// The short answer with the router's decision beside it, for the personal turn.
[[nodiscard]] QJsonObject personalTurn();
// The verbatim extracts of a compaction ("history_extracts").
[[nodiscard]] QJsonObject compact();
// The connection check's reply ("connection_check").
[[nodiscard]] QJsonObject verify();

} // namespace ModelSchemas

} // namespace brivane

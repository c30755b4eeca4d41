#pragma once

#include "core/foundation/Json.h"
#include "core/modelservice/ModelChoice.h"

#include <QByteArray>
#include <QJsonObject>

namespace brivane::test {

inline ModelChoice choice(const char *model, const char *effort)
{
    return ModelChoice {QString::fromUtf8(model), QString::fromUtf8(effort)};
}

// A JSON object from text the test knows to be one.
inline QJsonObject object(const char *text)
{
    return parseJsonObject(QByteArray(text)).value();
}

} // namespace brivane::test

#pragma once

#include "core/foundation/Json.h"

#include <QJsonArray>
#include <QList>

#include <functional>
#include <type_traits>

namespace brivane {

// One page of backend rows: a JSON array whose every element decodes, else the first
// failure, naming the row.
template <class Decode>
[[nodiscard]] auto decodeRowPage(const QJsonValue &value, Decode &&decode)
    -> JsonResult<QList<typename std::invoke_result_t<Decode, const QJsonValue &>::value_type>>
{
    using Row = typename std::invoke_result_t<Decode, const QJsonValue &>::value_type;
    if (!value.isArray())
        return std::unexpected(JsonError {QStringLiteral("$: expected an array of rows")});
    const QJsonArray array = value.toArray();
    QList<Row> rows;
    rows.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        JsonResult<Row> row = std::invoke(decode, array.at(i));
        if (!row)
            return std::unexpected(JsonError {QStringLiteral("$[%1]: %2").arg(i).arg(row.error().message)});
        rows.append(std::move(*row));
    }
    return rows;
}

} // namespace brivane

#pragma once

#include "core/foundation/Json.h"

#include <QString>

namespace brivane {

// Python code the user wants the service to test once, with optional checks. The code is
// only ever sent to the service; nothing here runs it.
struct PythonRequest {
    QString language = QStringLiteral("python");
    QString code; // as the user left it, not trimmed
    QString checks; // empty when there are none

    static constexpr qsizetype maxCodeUnits = 8000; // UTF-16 code units
    static constexpr qsizetype maxChecksUnits = 4000;

    [[nodiscard]] static PythonRequest make(const QString &code, const QString &checks);

    // Code that is not blank and within 8,000 UTF-16 units, checks within 4,000. The
    // language is not tested.
    [[nodiscard]] bool isValid() const;

    bool operator==(const PythonRequest &) const = default;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static JsonResult<PythonRequest> fromJson(const QJsonValue &value);
};

} // namespace brivane

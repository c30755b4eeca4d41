/*
 * Builds, validates and converts a Python test request; make copies code and checks as given and
 * leaves language at its default.
 */
#include "core/insights/PythonRequest.h"

namespace brivane {

PythonRequest PythonRequest::make(const QString &code, const QString &checks)
{
    PythonRequest request;
    request.code = code;
    request.checks = checks;
    return request;
}

bool PythonRequest::isValid() const
{
    // Blankness is judged on the trimmed code, but the limit applies to the untrimmed size. For
    // example, 7,990 letters followed by 20 spaces is 8,010 units and fails.
    return !code.trimmed().isEmpty() && code.size() <= maxCodeUnits && checks.size() <= maxChecksUnits;
}

QJsonObject PythonRequest::toJson() const
{
    return QJsonObject {
        {QStringLiteral("language"), language},
        {QStringLiteral("code"), code},
        {QStringLiteral("checks"), checks},
    };
}

JsonResult<PythonRequest> PythonRequest::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("PythonRequest"));
    PythonRequest request;
    request.language = r.string(QStringLiteral("language"));
    request.code = r.string(QStringLiteral("code"));
    request.checks = r.string(QStringLiteral("checks"));
    return r.finish(std::move(request));
}

} // namespace brivane

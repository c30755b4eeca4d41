/*
 * Converts the service's record of a cloud Python test and its sandbox calls to and from JSON, and
 * checks whether a record answers a given request. Every key is written and read as required. The
 * record's hash has to agree with a digest taken here from the request's code, as well as the
 * record's code text matching it.
 */
#include "core/insights/PythonExecution.h"

#include "core/modelservice/ContextTokens.h"

namespace brivane {

QJsonObject PythonToolCall::toJson() const
{
    // Empty strings and false flags are written too, so fromJson can require each key.
    return QJsonObject {
        {QStringLiteral("id"), id},
        {QStringLiteral("status"), status},
        {QStringLiteral("code"), code},
        {QStringLiteral("logs"), logs},
        {QStringLiteral("matchesSnapshot"), matchesSnapshot},
        {QStringLiteral("truncated"), truncated},
    };
}

JsonResult<PythonToolCall> PythonToolCall::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("PythonToolCall"));
    PythonToolCall c;
    c.id = r.string(QStringLiteral("id"));
    c.status = r.string(QStringLiteral("status"));
    c.code = r.string(QStringLiteral("code"));
    c.logs = r.string(QStringLiteral("logs"));
    c.matchesSnapshot = r.boolean(QStringLiteral("matchesSnapshot"));
    c.truncated = r.boolean(QStringLiteral("truncated"));
    return r.finish(std::move(c));
}

bool PythonExecution::matches(const PythonRequest &request) const
{
    // All five conditions must hold; code and checks are compared exactly, untrimmed. Only the
    // record's language is tested, never the request's. A record whose code matches but whose
    // codeHash was taken over other text is refused, and so is one reporting two calls.
    return language == QStringLiteral("python") && code == request.code && checks == request.checks
        && codeHash == ContextTokens::digest(QStringView(request.code)) && calls.size() <= 1;
}

QJsonObject PythonExecution::toJson() const
{
    return QJsonObject {
        {QStringLiteral("language"), language},
        {QStringLiteral("code"), code},
        {QStringLiteral("codeHash"), codeHash},
        {QStringLiteral("checks"), checks},
        {QStringLiteral("status"), status},
        {QStringLiteral("limitation"), limitation},
        {QStringLiteral("calls"), json::fromList(calls, &PythonToolCall::toJson)},
    };
}

JsonResult<PythonExecution> PythonExecution::fromJson(const QJsonValue &value)
{
    JsonReader r(value, QStringLiteral("PythonExecution"));
    PythonExecution e;
    e.language = r.string(QStringLiteral("language"));
    e.code = r.string(QStringLiteral("code"));
    e.codeHash = r.string(QStringLiteral("codeHash"));
    e.checks = r.string(QStringLiteral("checks"));
    e.status = r.string(QStringLiteral("status"));
    e.limitation = r.string(QStringLiteral("limitation"));
    // The number of calls is not limited here; a record with two or more still decodes, and only
    // matches() refuses it.
    e.calls = r.list(QStringLiteral("calls"), &PythonToolCall::fromJson);
    return r.finish(std::move(e));
}

} // namespace brivane

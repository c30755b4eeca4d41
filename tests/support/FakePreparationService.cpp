/*
 * Scripts the preparation route from one Script held by a shared_ptr. The GET and POST handlers
 * keep only a weak_ptr to it, so after this object is gone they answer 500 "gone". GET returns the
 * stored state, optionally with a chosen target. POST dispatches on "action", and "analyze" and
 * "save_target" rewrite the stored state. The setters write the Script directly, so each takes
 * effect on the next request. failNext goes through the server's one-off queue, and requests and
 * actions filter the server's log by path.
 */
#include "support/FakePreparationService.h"

#include <QUrlQuery>

namespace brivane::test {

FakePreparationService::FakePreparationService(FakeHttpServer &server)
    : m_server(server)
{
    // Starting state: no targets, none current, analysis not needed, model available.
    m_script->state = state({}, QString());
    std::weak_ptr<Script> weak = m_script;

    m_server.setHandler("GET", path, [weak](const RecordedRequest &request) {
        auto script = weak.lock();
        if (!script)
            return FakeHttpReply::text(500, "gone");
        QJsonObject answer = script->state;
        // answer is a copy, so the inserted "target" never changes the stored state. If no id
        // matches, any "target" already in the state is kept; with duplicate ids the last match
        // wins.
        if (request.hasQuery) {
            const QString wanted = QUrlQuery(QString::fromUtf8(request.rawQuery))
                                       .queryItemValue(QStringLiteral("target"), QUrl::FullyDecoded);
            for (const QJsonValue &target : answer.value(QStringLiteral("targets")).toArray()) {
                if (target.toObject().value(QStringLiteral("id")).toString() == wanted)
                    answer.insert(QStringLiteral("target"), target);
            }
        }
        return FakeHttpReply::json(200, answer).after(script->delay);
    });

    m_server.setHandler("POST", path, [weak](const RecordedRequest &request) {
        auto script = weak.lock();
        if (!script)
            return FakeHttpReply::text(500, "gone");
        const QJsonObject body = request.jsonBody();
        const QString action = body.value(QStringLiteral("action")).toString();
        if (action == u"analyze") {
            // Each "analyze" consumes one step and replaces the whole state with it. With two
            // steps set, the third call returns the second step's state with needs_analysis forced
            // to false.
            QJsonObject next = script->state;
            if (!script->analysisSteps.isEmpty())
                next = script->analysisSteps.takeFirst();
            else
                next.insert(QStringLiteral("needs_analysis"), false);
            script->state = next;
            return FakeHttpReply::json(200, next).after(script->delay);
        }
        // Names the scripted material id without touching the state.
        if (action == u"start_story")
            return FakeHttpReply::json(200, QJsonObject {{QStringLiteral("material_id"), script->newMaterial}})
                .after(script->delay);
        // The saved target is appended even if its id is already listed, and it becomes the
        // current "target".
        if (action == u"save_target") {
            QJsonObject saved = body.value(QStringLiteral("target")).toObject();
            // A target sent without an id is given the fixed id "t-new".
            if (!saved.contains(QStringLiteral("id")))
                saved.insert(QStringLiteral("id"), QStringLiteral("t-new"));
            // "updated_at" is always overwritten with a fixed timestamp, whatever the client sent.
            saved.insert(QStringLiteral("updated_at"), QStringLiteral("2025-03-01T12:00:00Z"));
            QJsonArray targets = script->state.value(QStringLiteral("targets")).toArray();
            targets.append(saved);
            script->state.insert(QStringLiteral("targets"), targets);
            script->state.insert(QStringLiteral("target"), saved);
            return FakeHttpReply::json(200, QJsonObject {{QStringLiteral("target"), saved}}).after(script->delay);
        }
        // Unknown or missing actions return the state unchanged.
        return FakeHttpReply::json(200, script->state).after(script->delay);
    });
}

QJsonObject FakePreparationService::target(
    const QString &id, const QString &company, const QString &role, const QString &team)
{
    // The record has an empty "jd" and a fixed "guide"; only id, company, role and team vary.
    return QJsonObject {
        {QStringLiteral("id"), id},
        {QStringLiteral("company"), company},
        {QStringLiteral("role"), role},
        {QStringLiteral("team"), team},
        {QStringLiteral("jd"), QString()},
        {QStringLiteral("guide"), QStringLiteral("anthropic-em")},
        {QStringLiteral("updated_at"), QStringLiteral("2025-02-01T09:00:00Z")},
    };
}

QJsonObject FakePreparationService::state(
    const QJsonArray &targets, const QString &current, bool needsAnalysis, bool modelAvailable)
{
    QJsonObject object {
        {QStringLiteral("targets"), targets},
        {QStringLiteral("requirements"), QJsonArray()},
        {QStringLiteral("materials"), QJsonArray()},
        {QStringLiteral("matches"), QJsonArray()},
        {QStringLiteral("links"), QJsonArray()},
        {QStringLiteral("coverage"),
            QJsonObject {{QStringLiteral("done"), 0}, {QStringLiteral("total"), 0}, {QStringLiteral("materials"), 0}}},
        {QStringLiteral("needs_analysis"), needsAnalysis},
        {QStringLiteral("model_available"), modelAvailable},
    };
    // An empty current never matches, so the state then has no "target" member.
    for (const QJsonValue &target : targets) {
        if (!current.isEmpty() && target.toObject().value(QStringLiteral("id")).toString() == current)
            object.insert(QStringLiteral("target"), target);
    }
    return object;
}

FakeHttpReply FakePreparationService::errorReply(int status, const QString &error)
{
    return FakeHttpReply::json(status, QJsonObject {{QStringLiteral("error"), error}});
}

void FakePreparationService::setState(const QJsonObject &state)
{
    m_script->state = state;
}

void FakePreparationService::setAnalysisSteps(const QList<QJsonObject> &steps)
{
    m_script->analysisSteps = steps;
}

void FakePreparationService::setNewMaterial(const QString &id)
{
    m_script->newMaterial = id;
}

void FakePreparationService::setDelay(std::chrono::milliseconds delay)
{
    m_script->delay = delay;
}

void FakePreparationService::failNext(const QByteArray &method, FakeHttpReply reply)
{
    // Queued on the server for this path and method, so it answers the next such request ahead of
    // the handlers above.
    m_server.enqueue(method, path, std::move(reply));
}

QList<RecordedRequest> FakePreparationService::requests() const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &request : m_server.requests()) {
        // Exact path comparison, so this only holds requests to the preparation route.
        if (request.path == path)
            out.append(request);
    }
    return out;
}

QStringList FakePreparationService::actions() const
{
    QStringList out;
    for (const RecordedRequest &request : requests()) {
        // GETs are skipped; a POST without "action" contributes an empty string.
        if (request.method == "POST")
            out.append(request.jsonBody().value(QStringLiteral("action")).toString());
    }
    return out;
}

} // namespace brivane::test

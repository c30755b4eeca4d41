#pragma once

#include "support/FakeHttpServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

namespace brivane::test {

// The preparation endpoint "/api/preparation" of the service, scripted on a FakeHttpServer.
// GET answers the current state (with "?target=ID" that target made current). POST answers
// by action: "analyze" takes the next of the analysis steps (then the state with analysis
// done), "start_story" names a new material, "save_target" answers {"target": …} for the
// saved target, and every other action answers the state. One-off replies go in front of
// all of them.
//
//   FakePreparationService preparation(server);
//   preparation.setState(FakePreparationService::state({target("t1")}, "t1"));
//   preparation.failNext("GET", FakePreparationService::errorReply(500, "Down."));
class FakePreparationService
{
public:
    static inline const QString path = QStringLiteral("/api/preparation");

    explicit FakePreparationService(FakeHttpServer &server);

    // A complete target record.
    [[nodiscard]] static QJsonObject target(const QString &id, const QString &company = QStringLiteral("Acme"),
        const QString &role = QStringLiteral("Engineer"), const QString &team = QString());
    // A complete state with these targets, the one named current (none for an empty id),
    // and no requirements, materials, matches or links.
    [[nodiscard]] static QJsonObject state(
        const QJsonArray &targets, const QString &current, bool needsAnalysis = false, bool modelAvailable = true);
    // {"error": text} with that status.
    [[nodiscard]] static FakeHttpReply errorReply(int status, const QString &error);

    void setState(const QJsonObject &state);
    // The replies to the next "analyze" actions, in order.
    void setAnalysisSteps(const QList<QJsonObject> &steps);
    // The material id that "start_story" names.
    void setNewMaterial(const QString &id);
    // Every reply of the route waits this long first.
    void setDelay(std::chrono::milliseconds delay);

    // The next request of that method gets this reply instead.
    void failNext(const QByteArray &method, FakeHttpReply reply);

    [[nodiscard]] QList<RecordedRequest> requests() const;
    // The "action" of every POST, in arrival order.
    [[nodiscard]] QStringList actions() const;

private:
    struct Script {
        QJsonObject state;
        QList<QJsonObject> analysisSteps;
        QString newMaterial = QStringLiteral("00000000-0000-4000-8000-000000000777");
        std::chrono::milliseconds delay {0};
    };

    FakeHttpServer &m_server;
    std::shared_ptr<Script> m_script = std::make_shared<Script>();
};

} // namespace brivane::test

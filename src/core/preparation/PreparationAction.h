#pragma once

#include "core/preparation/PreparationState.h"
#include "core/preparation/PreparationTargetFields.h"

#include <QJsonObject>
#include <QString>

namespace brivane {

// One action body for the preparation service. Only the named constructors make one, so
// nothing outside the service's vocabulary can be sent.
class PreparationAction
{
public:
    [[nodiscard]] static PreparationAction activate(const QString &targetId);
    [[nodiscard]] static PreparationAction saveTarget(const PreparationTargetFields &target);
    [[nodiscard]] static PreparationAction analyze(const QString &targetId);
    // Confirms a material for a requirement, naming the versions of target and material
    // the user was looking at.
    [[nodiscard]] static PreparationAction link(const QString &targetId, const QString &targetUpdatedAt,
        const QString &requirementId, const QString &materialId, const QString &materialUpdatedAt);
    [[nodiscard]] static PreparationAction unlink(
        const QString &targetId, const QString &requirementId, const QString &materialId);
    [[nodiscard]] static PreparationAction startStory(const QString &targetId, const QString &requirementId);

    // The workspace's built-in target (Anthropic, Engineering Manager): "activate" of the
    // first saved target with that company and role, else "save_target" creating it.
    [[nodiscard]] static PreparationAction builtInTarget(const std::optional<PreparationState> &state);

    // The "action" value.
    [[nodiscard]] QString name() const;
    [[nodiscard]] const QJsonObject &toJson() const { return m_body; }

    bool operator==(const PreparationAction &) const = default;

private:
    explicit PreparationAction(QJsonObject body)
        : m_body(std::move(body))
    { }

    QJsonObject m_body;
};

} // namespace brivane

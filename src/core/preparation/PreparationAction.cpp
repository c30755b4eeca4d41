/*
 * Builds each preparation-service action as a JSON object whose "action" field names it, plus the
 * ids that action needs. Every factory goes through the one private constructor. builtInTarget
 * looks through the given state and returns either an activate action or a save_target action.
 * name reads the "action" field back.
 */
#include "core/preparation/PreparationAction.h"

namespace brivane {

namespace {

// Shared key strings, so every factory spells the field names the same way and name() reads the
// same key they write.
const QString actionKey = QStringLiteral("action");
const QString targetIdKey = QStringLiteral("target_id");
const QString requirementIdKey = QStringLiteral("requirement_id");
const QString materialIdKey = QStringLiteral("material_id");

} // namespace

PreparationAction PreparationAction::activate(const QString &targetId)
{
    return PreparationAction(QJsonObject {{actionKey, QStringLiteral("activate")}, {targetIdKey, targetId}});
}

PreparationAction PreparationAction::saveTarget(const PreparationTargetFields &target)
{
    return PreparationAction(
        QJsonObject {{actionKey, QStringLiteral("save_target")}, {QStringLiteral("target"), target.toJson()}});
}

PreparationAction PreparationAction::analyze(const QString &targetId)
{
    return PreparationAction(QJsonObject {{actionKey, QStringLiteral("analyze")}, {targetIdKey, targetId}});
}

PreparationAction PreparationAction::link(const QString &targetId, const QString &targetUpdatedAt,
    const QString &requirementId, const QString &materialId, const QString &materialUpdatedAt)
{
    // Link echoes both version stamps the user saw and always sends confirmed as true.
    return PreparationAction(QJsonObject {
        {actionKey, QStringLiteral("link")},
        {targetIdKey, targetId},
        {QStringLiteral("target_updated_at"), targetUpdatedAt},
        {requirementIdKey, requirementId},
        {materialIdKey, materialId},
        {QStringLiteral("material_updated_at"), materialUpdatedAt},
        {QStringLiteral("confirmed"), true},
    });
}

PreparationAction PreparationAction::unlink(
    const QString &targetId, const QString &requirementId, const QString &materialId)
{
    // Unlink names the same three ids as link but sends no version stamps or confirmation.
    return PreparationAction(QJsonObject {
        {actionKey, QStringLiteral("unlink")},
        {targetIdKey, targetId},
        {requirementIdKey, requirementId},
        {materialIdKey, materialId},
    });
}

PreparationAction PreparationAction::startStory(const QString &targetId, const QString &requirementId)
{
    return PreparationAction(QJsonObject {
        {actionKey, QStringLiteral("start_story")},
        {targetIdKey, targetId},
        {requirementIdKey, requirementId},
    });
}

PreparationAction PreparationAction::builtInTarget(const std::optional<PreparationState> &state)
{
    const QString company = QStringLiteral("Anthropic");
    const QString role = QStringLiteral("Engineering Manager");
    if (state) {
        // Uses exact string equality on company and role. The first saved target that matches wins
        // and any later one is ignored.
        for (const PreparationTarget &target : state->targets) {
            if (target.company == company && target.role == role)
                return activate(target.id);
        }
    }
    // Without state, or without a match, it creates the target with its two remaining fields
    // empty.
    return saveTarget(PreparationTargetFields(company, role, QString(), QString()));
}

QString PreparationAction::name() const
{
    // Reads the "action" field back as a string.
    return m_body.value(actionKey).toString();
}

} // namespace brivane

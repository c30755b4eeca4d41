/*
 * Builds the target object of a save action from the typed fields and can tie it to a known target
 * by its id and the version received for it.
 */
#include "core/preparation/PreparationTargetFields.h"

namespace brivane {

void PreparationTargetFields::editing(const std::optional<QString> &id, const QList<PreparationTarget> &targets)
{
    // Cleared first, so an absent id or one not in targets leaves a new target even after an
    // earlier call named one.
    existing.reset();
    if (!id)
        return;
    for (const PreparationTarget &target : targets) {
        if (target.id == *id) {
            existing = Existing {target.id, target.updated_at};
            return;
        }
    }
}

QJsonObject PreparationTargetFields::toJson() const
{
    QJsonObject object {
        {QStringLiteral("company"), company},
        {QStringLiteral("role"), role},
        {QStringLiteral("team"), team},
        {QStringLiteral("jd"), jd},
        {QStringLiteral("guide"), guide},
    };
    // Both keys go together, and only for an edited target.
    if (existing) {
        object.insert(QStringLiteral("id"), existing->id);
        object.insert(QStringLiteral("updated_at"), existing->updated_at);
    }
    return object;
}

} // namespace brivane

/*
 * Holds the readiness view's form texts and per-requirement material choices, and turns them into
 * store request bodies. `edit` fills the form from a target or from defaults, and `saveAction`
 * builds the save body from the form. `saved` closes the form only when the store reported
 * nothing. `manualConfirmation` resolves the chosen material against the state the row was drawn
 * with before building a link body.
 */
#include "app/preparation/PreparationViewState.h"

#include "app/preparation/PreparationChecklist.h"

namespace brivane {

void PreparationViewState::edit(const std::optional<PreparationTarget> &target)
{
    // Without a target, editingID is cleared so the save becomes a new target. Company and role
    // get the defaults, while team and jd start empty.
    editingID = target ? std::optional(target->id) : std::nullopt;
    company = target ? target->company : defaultCompany;
    role = target ? target->role : defaultRole;
    team = target ? target->team : QString();
    jd = target ? target->jd : QString();
    editing = true;
}

bool PreparationViewState::showsCancel(const std::optional<PreparationState> &state)
{
    return PreparationChecklist::hasCurrentTarget(state);
}

PreparationAction PreparationViewState::saveAction(const std::optional<PreparationState> &state) const
{
    PreparationTargetFields fields(company, role, team, jd);
    // Without a state, the fields are never marked as editing, so the body describes a new target
    // even if editingID is set.
    if (state)
        fields.editing(editingID, state->targets);
    return PreparationAction::saveTarget(fields);
}

void PreparationViewState::saved(const QString &storeMessage)
{
    // An empty message counts as success. Any text keeps the form open with the typed values
    // intact.
    if (storeMessage.isEmpty())
        editing = false;
}

std::optional<PreparationAction> PreparationViewState::manualConfirmation(
    const QString &requirementId, const PreparationState &state, const PreparationTarget &target) const
{
    // No body is made when the chosen id resolves to no material in this state. Otherwise the
    // material's own id and updated_at go into the confirmation.
    const auto chosen = PreparationChecklist::material(manualChoice(requirementId), state);
    if (!chosen)
        return std::nullopt;
    return PreparationChecklist::confirm(requirementId, chosen->id, chosen->updated_at, target);
}

} // namespace brivane

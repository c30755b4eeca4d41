/*
 * Provides static helpers that turn a PreparationState into the texts and picker entries of a
 * readiness checklist, and into the PreparationActions for confirming, unlinking and starting a
 * story. None keeps state of its own, and each reads only its arguments and class constants.
 */
#include "app/preparation/PreparationChecklist.h"

#include <algorithm>

namespace brivane {

// The team is added only when it is set. For example, company "Acme" with role "Engineer" and no
// team gives "Acme · Engineer", and adding team "Data" gives "Acme · Engineer · Data".
QString PreparationChecklist::targetLabel(const PreparationTarget &target)
{
    QString label = target.company + QStringLiteral(" · ") + target.role;
    if (!target.team.isEmpty())
        label += QStringLiteral(" · ") + target.team;
    return label;
}

// Unlike targetLabel, the subtitle never includes the team.
QString PreparationChecklist::subtitle(const std::optional<PreparationState> &state)
{
    if (!hasCurrentTarget(state))
        return noTargetSubtitle;
    return state->target->company + QStringLiteral(" · ") + state->target->role;
}

// Each entry's value is the target id, and its text is targetLabel.
QList<PickerEntry> PreparationChecklist::targetEntries(const PreparationState &state)
{
    QList<PickerEntry> entries;
    for (const PreparationTarget &target : state.targets)
        entries.append({target.id, targetLabel(target)});
    return entries;
}

QList<PickerEntry> PreparationChecklist::materialEntries(const PreparationState &state)
{
    // The first entry has an empty value, so when it is chosen pickerValue gives "" for "no
    // material".
    QList<PickerEntry> entries {{QString(), chooseMaterial}};
    for (const PreparationMaterial &material : state.materials)
        entries.append({material.id, material.title});
    return entries;
}

bool PreparationChecklist::hasCurrentTarget(const std::optional<PreparationState> &state)
{
    return state && state->target;
}

// The form shows while editing, or whenever there is no current target to show instead.
bool PreparationChecklist::showsForm(bool editing, const std::optional<PreparationState> &state)
{
    return editing || !hasCurrentTarget(state);
}

// Keeps the matches for one requirement in their original order, and gives an empty list when
// there are none.
QList<PreparationMatch> PreparationChecklist::matchesOf(const QString &requirementId, const PreparationState &state)
{
    QList<PreparationMatch> out;
    for (const PreparationMatch &match : state.matches) {
        if (match.requirement_id == requirementId)
            out.append(match);
    }
    return out;
}

QList<PreparationLink> PreparationChecklist::linksOf(const QString &requirementId, const PreparationState &state)
{
    QList<PreparationLink> out;
    for (const PreparationLink &link : state.links) {
        if (link.requirement_id == requirementId)
            out.append(link);
    }
    return out;
}

// The checks run in priority order and the first hit wins. For example, one confirmed but stale
// link plus one fresh unconfirmed link fails the first check and stops at "Material changed ·
// review again".
QString PreparationChecklist::status(const QString &requirementId, const PreparationState &state)
{
    const QList<PreparationLink> links = linksOf(requirementId, state);
    const QList<PreparationMatch> matches = matchesOf(requirementId, state);
    if (std::ranges::any_of(links, [](const PreparationLink &link) { return link.confirmed && !link.stale; }))
        return QStringLiteral("Confirmed by you");
    if (std::ranges::any_of(links, &PreparationLink::stale))
        return QStringLiteral("Material changed · review again");
    if (std::ranges::any_of(matches, [](const PreparationMatch &match) { return !match.missing.isEmpty(); }))
        return QStringLiteral("Needs details");
    if (!matches.isEmpty())
        return QStringLiteral("Review matches");
    if (!links.isEmpty())
        return QStringLiteral("Draft linked");
    if (state.needs_analysis)
        return QStringLiteral("Analysis in progress");
    return QStringLiteral("No matching material found");
}

// While analysis runs it counts sections, for example done 3 and total 10 gives "Reviewed 3 of 10
// material sections". Otherwise it counts saved materials.
QString PreparationChecklist::coverage(const PreparationState &state)
{
    if (state.needs_analysis) {
        return QStringLiteral("Reviewed %1 of %2 material sections")
            .arg(QString::number(state.coverage.done), QString::number(state.coverage.total));
    }
    return QStringLiteral("Reviewed %1 saved materials").arg(QString::number(state.coverage.materials));
}

// Wraps the quote in curly double quotation marks.
QString PreparationChecklist::quoted(const QString &quote)
{
    return QStringLiteral("\u201C") + quote + QStringLiteral("\u201D");
}

QString PreparationChecklist::addDetail(const QString &missing)
{
    return QStringLiteral("Add detail: ") + missing;
}

QString PreparationChecklist::linkLabel(const PreparationLink &link)
{
    return link.confirmed ? QStringLiteral("Your confirmed material →") : QStringLiteral("Your linked draft →");
}

std::optional<PreparationMaterial> PreparationChecklist::material(const QString &id, const PreparationState &state)
{
    for (const PreparationMaterial &material : state.materials) {
        if (material.id == id)
            return material;
    }
    return std::nullopt;
}

// Prefers the listed material's updated_at, so a confirm carries the material's present version.
// If the material is not listed, it falls back to the match's own timestamp.
QString PreparationChecklist::materialVersion(const PreparationMatch &match, const PreparationState &state)
{
    if (auto listed = material(match.material_id, state))
        return listed->updated_at;
    return match.updated_at;
}

// The link carries the target's id and updated_at along with the material version being confirmed.
PreparationAction PreparationChecklist::confirm(
    const QString &requirementId, const QString &materialId, const QString &version, const PreparationTarget &target)
{
    return PreparationAction::link(target.id, target.updated_at, requirementId, materialId, version);
}

PreparationAction PreparationChecklist::confirmMatch(
    const PreparationMatch &match, const PreparationState &state, const PreparationTarget &target)
{
    return confirm(match.requirement_id, match.material_id, materialVersion(match, state), target);
}

// The target gives only its id, and the link gives the requirement and material.
PreparationAction PreparationChecklist::unlink(const PreparationLink &link, const PreparationTarget &target)
{
    return PreparationAction::unlink(target.id, link.requirement_id, link.material_id);
}

PreparationAction PreparationChecklist::startStory(const QString &requirementId, const PreparationTarget &target)
{
    return PreparationAction::startStory(target.id, requirementId);
}

} // namespace brivane

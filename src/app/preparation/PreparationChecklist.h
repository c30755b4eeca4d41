#pragma once

#include "app/preparation/PickerEntry.h"
#include "core/preparation/PreparationAction.h"
#include "core/preparation/PreparationState.h"

#include <QList>
#include <QString>

#include <optional>

namespace brivane {

// What the readiness checklist shows for a preparation state, and the bodies its controls
// send: pure functions over the store's state, so the view only lays them out.
class PreparationChecklist
{
public:
    static inline const QString eyebrow = QStringLiteral("YOUR EXPERIENCE, READY");
    static inline const QString title = QStringLiteral("Readiness");
    static inline const QString noTargetSubtitle = QStringLiteral("Connect your experience to the role you want.");
    static inline const QString headline = QStringLiteral(
        "Editorial preparation checklist · Anthropic EM · Material coverage, not a prediction of success.");
    static inline const QString modelMissing = QStringLiteral(
        "AI preparation is not configured yet. You can still use the checklist and write your stories.");
    static inline const QString updating = QStringLiteral("Updating…");
    static inline const QString chooseMaterial = QStringLiteral("Choose material…");

    // "company · role", with " · team" only when the team is not empty. The setup form
    // lists targets the same way.
    [[nodiscard]] static QString targetLabel(const PreparationTarget &target);
    // The header's subtitle: the current target's company and role, or the invitation.
    [[nodiscard]] static QString subtitle(const std::optional<PreparationState> &state);

    // The target bar's picker: the saved targets in reply order, by id.
    [[nodiscard]] static QList<PickerEntry> targetEntries(const PreparationState &state);
    // The "Link material" picker: "Choose material…" (no choice), then the materials.
    [[nodiscard]] static QList<PickerEntry> materialEntries(const PreparationState &state);

    // The target bar and the checklist need a current target; the form shows while editing
    // and whenever there is none.
    [[nodiscard]] static bool hasCurrentTarget(const std::optional<PreparationState> &state);
    [[nodiscard]] static bool showsForm(bool editing, const std::optional<PreparationState> &state);

    [[nodiscard]] static QList<PreparationMatch> matchesOf(const QString &requirementId, const PreparationState &state);
    [[nodiscard]] static QList<PreparationLink> linksOf(const QString &requirementId, const PreparationState &state);

    // The one-line status of a requirement row: the first rule that holds, from a fresh
    // confirmed link down to "No matching material found".
    [[nodiscard]] static QString status(const QString &requirementId, const PreparationState &state);
    // "Reviewed 2 of 5 material sections" while analysis runs, else "Reviewed 7 saved materials".
    [[nodiscard]] static QString coverage(const PreparationState &state);

    // The evidence card's texts.
    [[nodiscard]] static QString quoted(const QString &quote);
    [[nodiscard]] static QString addDetail(const QString &missing);
    [[nodiscard]] static QString linkLabel(const PreparationLink &link);

    // The version a confirmation names: the material's own stamp from the state's
    // materials; the match's stamp only when the material is not listed.
    [[nodiscard]] static QString materialVersion(const PreparationMatch &match, const PreparationState &state);
    // The first listed material with that id.
    [[nodiscard]] static std::optional<PreparationMaterial> material(const QString &id, const PreparationState &state);

    // Request bodies of the controls.
    [[nodiscard]] static PreparationAction confirm(const QString &requirementId, const QString &materialId,
        const QString &version, const PreparationTarget &target);
    [[nodiscard]] static PreparationAction confirmMatch(
        const PreparationMatch &match, const PreparationState &state, const PreparationTarget &target);
    [[nodiscard]] static PreparationAction unlink(const PreparationLink &link, const PreparationTarget &target);
    [[nodiscard]] static PreparationAction startStory(const QString &requirementId, const PreparationTarget &target);
};

} // namespace brivane

#pragma once

#include "core/preparation/PreparationAction.h"
#include "core/preparation/PreparationState.h"

#include <QMap>
#include <QString>

#include <optional>

namespace brivane {

// The readiness view's own presentation state: whether the target form is open, the
// form's texts and the "Link material" choice per requirement. It is never stored; a new
// view starts from these defaults.
class PreparationViewState
{
public:
    static inline const QString defaultCompany = QStringLiteral("Anthropic");
    static inline const QString defaultRole = QStringLiteral("Engineering Manager");

    bool editing = false;
    // The target being edited; none for a new one.
    std::optional<QString> editingID;
    QString company = defaultCompany;
    QString role = defaultRole;
    QString team;
    QString jd;
    // Requirement id → chosen material id; "" means no choice.
    QMap<QString, QString> manual;

    // Opens the form for `target`, or for a new target with the default texts. The
    // target's guide is not read: every save uses the built-in one.
    void edit(const std::optional<PreparationTarget> &target);
    // Closes the form; the typed texts stay for next time.
    void cancel() { editing = false; }

    // A field of spaces counts as filled.
    [[nodiscard]] bool canSave() const { return !company.isEmpty() && !role.isEmpty(); }
    // "Cancel" exists only when there is a current target to go back to.
    [[nodiscard]] static bool showsCancel(const std::optional<PreparationState> &state);
    // The "save_target" body from the texts as they stand. It names the edited target (and
    // the version received for it) only while that target is still among the state's
    // targets; otherwise it is a new target.
    [[nodiscard]] PreparationAction saveAction(const std::optional<PreparationState> &state) const;
    // After the save call returned: the form closes unless the store reported a failure.
    void saved(const QString &storeMessage);

    [[nodiscard]] QString manualChoice(const QString &requirementId) const { return manual.value(requirementId); }
    void choose(const QString &requirementId, const QString &materialId) { manual.insert(requirementId, materialId); }
    [[nodiscard]] bool canConfirmManual(const QString &requirementId) const
    {
        return !manualChoice(requirementId).isEmpty();
    }
    // The link body for the chosen material of the state the row was drawn with; nothing
    // when the choice is gone from its materials.
    [[nodiscard]] std::optional<PreparationAction> manualConfirmation(
        const QString &requirementId, const PreparationState &state, const PreparationTarget &target) const;
};

} // namespace brivane

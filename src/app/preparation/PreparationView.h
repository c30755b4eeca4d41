#pragma once

#include "app/preparation/PreparationViewState.h"
#include "core/preparation/PreparationAction.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace brivane {

class CloudAccount;
class PreparationStore;
class PreparationTargetForm;
class WorkspaceText;

// The readiness checklist of the preparation workflow: the current target, its
// requirements with the evidence the service found and the links the user made, and the
// target form. Everything shown comes from the store; every change is one store request,
// and the store's reply is what the view then shows. Disabled as a whole while the store
// is busy.
class PreparationView final : public QWidget
{
    Q_OBJECT

public:
    // Opens a material (a knowledge entry id as UUID text) in the library.
    using MaterialAction = std::function<void(const QString &)>;

    PreparationView(
        PreparationStore *store, CloudAccount *account, MaterialAction onMaterial, QWidget *parent = nullptr);

    [[nodiscard]] const PreparationViewState &viewState() const { return m_view; }

    // Parts, for tests and the self-test.
    [[nodiscard]] WorkspaceText *subtitle() const { return m_subtitle; }
    [[nodiscard]] QPushButton *newTargetButton() const { return m_newTarget; }
    [[nodiscard]] QWidget *targetBar() const { return m_targetBar; }
    [[nodiscard]] QComboBox *targetPicker() const { return m_targetPicker; }
    [[nodiscard]] QPushButton *editTargetButton() const { return m_editTarget; }
    [[nodiscard]] PreparationTargetForm *targetForm() const { return m_form; }
    [[nodiscard]] QWidget *progressLine() const { return m_progress; }
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] QWidget *checklist() const { return m_checklist; }
    [[nodiscard]] QLabel *coverageLabel() const { return m_coverage; }
    [[nodiscard]] QPushButton *refreshButton() const { return m_refresh; }
    [[nodiscard]] QLabel *modelNotice() const { return m_modelNotice; }
    // The row of a requirement, by its id; none when not listed.
    [[nodiscard]] QWidget *requirementRow(const QString &requirementId) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The parts of the page, top to bottom.
    void buildHeader();
    void buildTargetBar();
    void buildProgress();
    void buildChecklist();
    void connectControls();

    void edit(const std::optional<PreparationTarget> &target);
    void saveTarget();
    void cancelForm();
    void refresh();
    void rebuildChecklist();
    [[nodiscard]] QWidget *requirement(
        const PreparationRequirement &requirement, const PreparationState &state, const PreparationTarget &target);
    // The parts of a requirement row; the label gives its disclosure control.
    QToolButton *addRequirementLabel(
        const PreparationRequirement &item, const PreparationState &state, QWidget *row, QVBoxLayout *layout);
    void addLinkLines(const PreparationRequirement &item, const PreparationState &state,
        const PreparationTarget &target, QWidget *content, QVBoxLayout *body);
    void addManualLink(const PreparationRequirement &item, const PreparationState &state,
        const PreparationTarget &target, QWidget *content, QVBoxLayout *body);
    void addStoryButton(
        const PreparationRequirement &item, const PreparationTarget &target, QWidget *content, QVBoxLayout *body);
    void bindDisclosure(const QString &requirementId, QToolButton *toggle, QWidget *content);
    [[nodiscard]] QWidget *evidenceCard(
        const PreparationMatch &match, const PreparationState &state, const PreparationTarget &target, QWidget *parent);
    void send(PreparationAction body);

    static QCoro::Task<void> runAction(QPointer<PreparationStore> store, QPointer<CloudAccount> account,
        PreparationAction body, MaterialAction onMaterial);
    static QCoro::Task<void> runSave(QPointer<PreparationView> view, QPointer<PreparationStore> store,
        QPointer<CloudAccount> account, PreparationAction body);
    static QCoro::Task<void> runLoad(QPointer<PreparationStore> store, QPointer<CloudAccount> account);

    QPointer<PreparationStore> m_store;
    QPointer<CloudAccount> m_account;
    MaterialAction m_onMaterial;
    PreparationViewState m_view;
    // Requirement rows the user opened; kept across redraws of the checklist.
    QSet<QString> m_expanded;

    QVBoxLayout *m_layout = nullptr;
    WorkspaceText *m_subtitle = nullptr;
    QPushButton *m_newTarget = nullptr;
    QWidget *m_targetBar = nullptr;
    QComboBox *m_targetPicker = nullptr;
    QPushButton *m_editTarget = nullptr;
    PreparationTargetForm *m_form = nullptr;
    QWidget *m_progress = nullptr;
    QLabel *m_message = nullptr;
    QWidget *m_checklist = nullptr;
    QPointer<QWidget> m_rows;
    QLabel *m_coverage = nullptr;
    QPushButton *m_refresh = nullptr;
    QLabel *m_modelNotice = nullptr;
};

} // namespace brivane

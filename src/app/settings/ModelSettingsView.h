#pragma once

#include "core/modelservice/ModelPreferences.h"

#include <QCoroTask>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace brivane {

class CloudAccount;
class ModelChoiceControls;

// The "AI models" box of the settings: model and reasoning effort for quick prompts and
// deep analysis, three optional overrides that otherwise follow the deep choice, and the
// save to the account. All editing happens on a draft; the account's stored preferences
// change only through the save button. The draft reloads from the stored preferences when
// the view is shown and when the signed-in user changes, and follows stored changes while
// it has no unsaved edits.
class ModelSettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit ModelSettingsView(CloudAccount *account, QWidget *parent = nullptr);

    [[nodiscard]] const ModelPreferences &draft() const { return m_draft; }
    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] const QString &message() const { return m_message; }

    // The account's preferences, or the defaults when it has none stored.
    [[nodiscard]] ModelPreferences stored() const;

    // The parts a person works with; tests drive them.
    [[nodiscard]] ModelChoiceControls *quickControls() const { return m_quick; }
    [[nodiscard]] ModelChoiceControls *deepControls() const { return m_deep; }
    [[nodiscard]] QToolButton *advancedToggle() const { return m_advanced; }
    [[nodiscard]] QCheckBox *overrideToggle(int index) const { return m_overrides.at(index).toggle; }
    [[nodiscard]] ModelChoiceControls *overrideControls(int index) const { return m_overrides.at(index).controls; }
    [[nodiscard]] QLabel *overrideFollows(int index) const { return m_overrides.at(index).follows; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *reloadButton() const { return m_reload; }
    [[nodiscard]] QLabel *messageLabel() const { return m_messageLabel; }

    static constexpr int overrideCount = 3;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct OverrideRow {
        std::optional<ModelChoice> ModelPreferences::*member;
        QCheckBox *toggle = nullptr;
        ModelChoiceControls *controls = nullptr;
        QLabel *follows = nullptr;
    };

    void buildRouting(QGroupBox *box, QVBoxLayout *stack);
    void buildMainChoices(QGroupBox *box, QVBoxLayout *stack);
    // The closed "Advanced overrides" section with its override rows.
    void buildAdvanced(QGroupBox *box, QVBoxLayout *stack);
    void buildOverrideRows(QVBoxLayout *advanced);
    // Save, reload and the message under them.
    void buildSaveRow(QGroupBox *box, QVBoxLayout *stack);
    void loadDraft();
    void followStored();
    void followUser();
    void reload();
    void save();
    void render();
    static QCoro::Task<void> runSave(
        QPointer<ModelSettingsView> view, QPointer<CloudAccount> account, ModelPreferences draft);

    QPointer<CloudAccount> m_account;
    ModelPreferences m_draft;
    bool m_saving = false;
    QString m_message;
    // The stored preferences as last seen, to tell what changed.
    ModelPreferences m_lastStored;
    std::optional<QUuid> m_lastUser;

    ModelChoiceControls *m_quick = nullptr;
    ModelChoiceControls *m_deep = nullptr;
    QToolButton *m_advanced = nullptr;
    QWidget *m_advancedContent = nullptr;
    std::array<OverrideRow, overrideCount> m_overrides;
    QPushButton *m_save = nullptr;
    QPushButton *m_reload = nullptr;
    QLabel *m_messageLabel = nullptr;
};

} // namespace brivane

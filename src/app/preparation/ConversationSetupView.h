#pragma once

#include "app/preparation/ConversationSetupState.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace brivane {

class CloudAccount;
class DisclosureGroup;
class PreparationStore;
class SessionModel;

// The brief for today's conversation: company, role, conversation type, focus, screen and
// resume choices, written straight into the session's settings; the saved preparation
// targets to copy from; saving the brief as a new target; the strategy that follows. It
// keeps the session's confirmed priorities equal to the materials confirmed in the
// readiness checklist, and follows the service's current target into the brief while no
// session runs.
class ConversationSetupView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int refreshWidth = 110;
    static constexpr int editorHeight = 95;
    static constexpr int noticeHeight = 32;

    ConversationSetupView(
        SessionModel *model, PreparationStore *store, std::function<void()> onReview, QWidget *parent = nullptr);

    // Copies a target into the brief, unless a session runs or is busy.
    void use(const PreparationTarget &target);
    // The line at the bottom of the form.
    [[nodiscard]] QString notice() const;
    [[nodiscard]] const QString &savedNotice() const { return m_state.savedNotice; }

    // Parts, for tests and the self-test.
    [[nodiscard]] QComboBox *savedTargetPicker() const { return m_savedTarget; }
    [[nodiscard]] QPushButton *reloadButton() const { return m_reload; }
    [[nodiscard]] QLineEdit *companyField() const { return m_company; }
    [[nodiscard]] QLineEdit *roleField() const { return m_role; }
    [[nodiscard]] QComboBox *typePicker() const { return m_type; }
    [[nodiscard]] QPlainTextEdit *focusEditor() const { return m_focus; }
    [[nodiscard]] QCheckBox *screenSwitch() const { return m_screen; }
    [[nodiscard]] QLabel *screenTitle() const { return m_screenTitle; }
    [[nodiscard]] QLabel *screenDetail() const { return m_screenDetail; }
    [[nodiscard]] QComboBox *resumePicker() const { return m_resume; }
    [[nodiscard]] QLabel *resumeHint() const { return m_resumeHint; }
    [[nodiscard]] DisclosureGroup *detailsGroup() const { return m_details; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *reviewButton() const { return m_review; }
    [[nodiscard]] QPushButton *refreshButton() const { return m_refresh; }
    [[nodiscard]] QLabel *noticeLabel() const { return m_notice; }

private:
    // The sections of the form, top to bottom.
    void buildSavedTargets(QWidget *content, QVBoxLayout *rows);
    void buildBrief(QWidget *content, QVBoxLayout *rows);
    void buildScreenCard(QWidget *content, QVBoxLayout *rows);
    // Gives the "Manage resumes" link.
    QPushButton *buildResume(QWidget *content, QVBoxLayout *rows);
    void buildDetails(QWidget *content, QVBoxLayout *rows);
    void buildButtons(QWidget *content, QVBoxLayout *rows);
    void buildNotice(QWidget *content, QVBoxLayout *rows);
    void connectControls(QPushButton *manage);
    // Redraws on the session's and the store's changes.
    void connectSources();

    void editSettings(const std::function<void(Settings &)> &change);
    void refresh();
    void refreshDetails();
    void storeChanged();
    void activate(const QString &chosen);
    void saveAsNewTarget();

    // Copies the target into the session's brief; gives whether it did.
    static bool copyInto(SessionModel *model, ConversationSetupState &state, const PreparationTarget &target);
    static QCoro::Task<void> runActivate(QPointer<ConversationSetupView> view, QPointer<SessionModel> model,
        QPointer<PreparationStore> store, QString chosen);
    static QCoro::Task<void> runSave(QPointer<ConversationSetupView> view, QPointer<SessionModel> model,
        QPointer<PreparationStore> store, PreparationAction body);
    static QCoro::Task<void> runLoad(QPointer<PreparationStore> store, QPointer<CloudAccount> account);

    QPointer<SessionModel> m_model;
    QPointer<PreparationStore> m_store;
    std::function<void()> m_onReview;
    ConversationSetupState m_state;
    // The values the two reactions watch, as of their last run.
    std::optional<std::optional<QString>> m_linksSeen;
    std::optional<std::optional<QString>> m_targetSeen;

    QComboBox *m_savedTarget = nullptr;
    QPushButton *m_reload = nullptr;
    QLineEdit *m_company = nullptr;
    QLineEdit *m_role = nullptr;
    QComboBox *m_type = nullptr;
    QPlainTextEdit *m_focus = nullptr;
    QLabel *m_screenIcon = nullptr;
    QLabel *m_screenTitle = nullptr;
    QLabel *m_screenDetail = nullptr;
    QCheckBox *m_screen = nullptr;
    QComboBox *m_resume = nullptr;
    QLabel *m_resumeHint = nullptr;
    DisclosureGroup *m_details = nullptr;
    QWidget *m_detailsContent = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_review = nullptr;
    QPushButton *m_refresh = nullptr;
    QLabel *m_notice = nullptr;
};

} // namespace brivane

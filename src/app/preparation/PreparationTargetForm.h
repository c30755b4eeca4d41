#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace brivane {

class PreparationViewState;

// The readiness view's form for creating or editing a preparation target. It edits the
// view's presentation state directly; saving and cancelling are the view's to do.
class PreparationTargetForm final : public QWidget
{
    Q_OBJECT

public:
    static inline const QString guideNote
        = QStringLiteral("First guide: Anthropic Engineering Manager. Add your team focus and JD.");
    static inline const QString privacyNote = QStringLiteral(
        "Saving analyzes your private notes with AI to suggest evidence and follow-up questions. Only you can see "
        "the results. Your notes are not rewritten.");
    static constexpr int editorHeight = 110;

    explicit PreparationTargetForm(PreparationViewState *state, QWidget *parent = nullptr);

    // Shows the state's texts in the fields (after the form was opened).
    void load();
    // "Cancel" exists only when there is a current target to go back to.
    void setCancelShown(bool shown);

    [[nodiscard]] QLineEdit *companyField() const { return m_company; }
    [[nodiscard]] QLineEdit *roleField() const { return m_role; }
    [[nodiscard]] QLineEdit *teamField() const { return m_team; }
    [[nodiscard]] QPlainTextEdit *jdEditor() const { return m_jd; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void saveRequested();
    void cancelRequested();

private:
    void refresh();

    PreparationViewState *m_state;
    QLineEdit *m_company = nullptr;
    QLineEdit *m_role = nullptr;
    QLineEdit *m_team = nullptr;
    QPlainTextEdit *m_jd = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace brivane

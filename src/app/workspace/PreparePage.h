#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace brivane {

class ConversationSetupView;
class InsightViewModel;
class PreparationStore;
class ScreenAccessButton;
class ScreenAccessFeedback;
class SessionModel;

// The workspace page where the user sets up today's conversation and starts it: the
// brief, the conversation language, the insight options, the capture options with the
// screen-access check, the start buttons, the status line, the privacy disclosure and the
// export of the last session. It holds no state of its own: everything is read from the
// session model and written into its settings.
class PreparePage final : public QWidget
{
    Q_OBJECT

public:
    // `insights` feeds the insight options; without it their box stays empty.
    PreparePage(SessionModel &model, PreparationStore &preparation, InsightViewModel *insights = nullptr,
        QWidget *parent = nullptr);

    // Parts, for tests and the self-test.
    [[nodiscard]] ConversationSetupView *setup() const { return m_setup; }
    [[nodiscard]] QAbstractButton *languageOption(int index) const;
    [[nodiscard]] QLabel *languageNote() const { return m_languageNote; }
    [[nodiscard]] ScreenAccessButton *screenAccessButton() const { return m_screenAccess; }
    [[nodiscard]] ScreenAccessFeedback *screenAccessFeedback() const { return m_feedback; }
    [[nodiscard]] QCheckBox *screenCapture() const { return m_screenCapture; }
    [[nodiscard]] QCheckBox *autoScreen() const { return m_autoScreen; }
    [[nodiscard]] QPushButton *demoButton() const { return m_demo; }
    [[nodiscard]] QPushButton *startButton() const { return m_start; }
    [[nodiscard]] QLabel *statusLine() const { return m_status; }
    [[nodiscard]] QPushButton *exportButton() const { return m_export; }

Q_SIGNALS:
    // "Review knowledge" or "Manage resumes": the window shows its Knowledge page.
    void reviewRequested();
    // "Export last session…": the window asks for a file and has the session write it.
    void exportRequested();

private:
    void buildLanguageBox(QVBoxLayout *page);
    void buildCaptureBox(QVBoxLayout *page, SessionModel &model);
    void buildStartRow(QVBoxLayout *page);
    void buildFooter(QVBoxLayout *page);
    void connectControls(SessionModel &model);
    void refresh();
    static QCoro::Task<void> runStart(QPointer<SessionModel> model);

    QPointer<SessionModel> m_model;
    ConversationSetupView *m_setup = nullptr;
    QButtonGroup *m_language = nullptr;
    QLabel *m_languageNote = nullptr;
    ScreenAccessButton *m_screenAccess = nullptr;
    ScreenAccessFeedback *m_feedback = nullptr;
    QCheckBox *m_screenCapture = nullptr;
    QCheckBox *m_autoScreen = nullptr;
    QPushButton *m_demo = nullptr;
    QPushButton *m_start = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_export = nullptr;
};

} // namespace brivane

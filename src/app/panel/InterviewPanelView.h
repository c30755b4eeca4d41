#pragma once

#include "app/panel/ConversationText.h"
#include "app/panel/InterviewPanelState.h"
#include "app/panel/PromptText.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QToolButton;

namespace brivane {

class FileChooser;
class InputsPopover;
class InsightColumn;
class InsightSplitView;
class InterviewToolbarLabel;
class LevelView;
class PanelSettingsPopover;
class SessionInsightViewModel;
class SessionModel;
class SettingsOpener;
class StreamColumn;
class UrlOpener;

// What the interview panel reaches besides the session: the desktop's services and the
// window chrome of the panel window it is shown in. Tests put fakes here; the application
// passes the chrome and nothing else.
struct InterviewPanelServices {
    std::shared_ptr<SettingsOpener> settingsOpener; // none: the desktop's settings
    std::shared_ptr<FileChooser> fileChooser; // none: the desktop's dialogs
    std::shared_ptr<UrlOpener> urlOpener; // none: the desktop's browser (insight links)
    // The window's close and minimize controls around the panel's two callbacks; none: the
    // toolbar has no window controls.
    std::function<QWidget *(std::function<void()> onClose, std::function<void()> onMinimize)> windowControls;
    // A handle laid over the toolbar's drag area that moves the window when dragged.
    std::function<QWidget *()> dragHandle;
};

// The floating interview panel's content: the toolbar, the inputs' status, the permission
// banner, the conversation, quick-prompt and insight columns, the error row and the footer
// with the input level meters, with the inputs and settings popovers. Everything shown
// follows the session's change signals; every control changes a published property of the
// session or calls one of its operations. The panel keeps presentation state only.
class InterviewPanelView final : public QWidget
{
    Q_OBJECT

public:
    InterviewPanelView(SessionModel &model, std::function<void()> onClose, std::function<void()> onMinimize,
        InterviewPanelServices services = {}, QWidget *parent = nullptr);
    ~InterviewPanelView() override;

    [[nodiscard]] const InterviewPanelState &state() const { return m_state; }

    // What a user sees and presses, for tests and the self-test's screenshots.
    [[nodiscard]] InterviewToolbarLabel *onTopButton() const { return m_onTop; }
    [[nodiscard]] InterviewToolbarLabel *screenButton() const { return m_screen; }
    [[nodiscard]] InterviewToolbarLabel *debugButton() const { return m_debug; }
    [[nodiscard]] InterviewToolbarLabel *inputsButton() const { return m_inputs; }
    [[nodiscard]] InterviewToolbarLabel *pauseButton() const { return m_pause; }
    [[nodiscard]] InterviewToolbarLabel *settingsButton() const { return m_settings; }
    [[nodiscard]] QWidget *windowControls() const { return m_windowControls; }
    [[nodiscard]] QWidget *dragArea() const { return m_dragArea; }
    [[nodiscard]] bool statusDotGreen() const { return m_dotGreen; }
    [[nodiscard]] QLabel *clockLabel() const { return m_clock; }
    [[nodiscard]] QLabel *demoBadge() const { return m_demoBadge; }
    [[nodiscard]] QWidget *statusRow() const { return m_statusRow; }
    [[nodiscard]] QLabel *microphoneLabel() const { return m_microphoneText; }
    [[nodiscard]] QLabel *systemAudioLabel() const { return m_systemAudioText; }
    [[nodiscard]] QLabel *speechStatusLabel() const { return m_speechStatus; }
    [[nodiscard]] QWidget *permissionBanner() const { return m_banner; }
    [[nodiscard]] QPushButton *screenAccessButton() const { return m_screenAccess; }
    [[nodiscard]] InsightSplitView *splitView() const { return m_split; }
    [[nodiscard]] StreamColumn *conversationColumn() const { return m_conversation; }
    [[nodiscard]] StreamColumn *promptsColumn() const { return m_prompts; }
    [[nodiscard]] InsightColumn *insightColumn() const { return m_insightColumn; }
    [[nodiscard]] QWidget *errorRow() const { return m_errorRow; }
    [[nodiscard]] QLabel *errorLabel() const { return m_errorText; }
    [[nodiscard]] QToolButton *dismissErrorButton() const { return m_dismissError; }
    [[nodiscard]] QLabel *footerStatusLabel() const { return m_footerStatus; }
    [[nodiscard]] LevelView *microphoneLevel() const { return m_microphoneLevel; }
    [[nodiscard]] LevelView *systemLevel() const { return m_systemLevel; }
    [[nodiscard]] InputsPopover *inputsPopover() const { return m_inputsPopover; }
    [[nodiscard]] PanelSettingsPopover *settingsPopover() const { return m_settingsPopover; }
    [[nodiscard]] SessionInsightViewModel *insightModel() const { return m_insightModel; }

    static inline const QString exportDialogTitle = QStringLiteral("Export this session");

    // The global hot keys (by id) that could not be registered: the hint and the commands
    // mark their keys instead of advertising them.
    void setUnavailableShortcuts(const QList<int> &hotKeyIds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The desktop's services where none were given.
    void fillDefaultServices();
    void buildToolbar(QWidget *toolbar);
    void buildDragArea();
    void buildStatusRow();
    void buildBanner();
    // The conversation, quick-prompt and insight columns in the split view, hidden until listed.
    void buildColumns();
    void buildErrorRow();
    void buildFooter();
    void buildPopovers(SessionModel &model);
    void connectPresentation();
    void connectSettingsPopover();
    void connectModel();

    // Applies the presentation state: popovers, their faces, columns, follow buttons.
    void applyState();
    void placeSettingsPopover();
    void placeInputsPopover();

    void refreshToolbar();
    void refreshStatus(); // dot, clock, status row, banner
    void refreshConversation();
    void refreshPrompts();
    void refreshColumns();
    void refreshErrorRow();
    void refreshFooter();

    // Settings commands: each closes the popover first.
    void deeperLook();
    void answerNow();
    void screenshotOnce();
    void exportSession();

    QPointer<SessionModel> m_model;
    std::function<void()> m_onClose;
    std::function<void()> m_onMinimize;
    InterviewPanelServices m_services;
    InterviewPanelState m_state;
    SessionInsightViewModel *m_insightModel = nullptr;

    QWidget *m_toolbar = nullptr;
    QWidget *m_windowControls = nullptr;
    QWidget *m_dragArea = nullptr;
    QPointer<QWidget> m_dragHandle;
    QWidget *m_dot = nullptr;
    bool m_dotGreen = false;
    QLabel *m_clock = nullptr;
    QLabel *m_demoBadge = nullptr;
    InterviewToolbarLabel *m_onTop = nullptr;
    InterviewToolbarLabel *m_screen = nullptr;
    InterviewToolbarLabel *m_debug = nullptr;
    InterviewToolbarLabel *m_inputs = nullptr;
    InterviewToolbarLabel *m_pause = nullptr;
    InterviewToolbarLabel *m_settings = nullptr;

    QWidget *m_statusRow = nullptr;
    QWidget *m_statusDivider = nullptr;
    QLabel *m_microphoneText = nullptr;
    QLabel *m_systemAudioText = nullptr;
    QLabel *m_speechStatus = nullptr;
    QWidget *m_banner = nullptr;
    QPushButton *m_screenAccess = nullptr;

    InsightSplitView *m_split = nullptr;
    StreamColumn *m_conversation = nullptr;
    ConversationText m_conversationText;
    PromptText m_promptText;
    StreamColumn *m_prompts = nullptr;
    InsightColumn *m_insightColumn = nullptr;
    QStringList m_columnKeys;
    QList<int> m_unavailableShortcuts;
    double m_textSize = 0;
    double m_textBackground = -1;

    QWidget *m_errorRow = nullptr;
    QLabel *m_errorText = nullptr;
    QToolButton *m_dismissError = nullptr;
    QLabel *m_footerStatus = nullptr;
    LevelView *m_microphoneLevel = nullptr;
    LevelView *m_systemLevel = nullptr;

    InputsPopover *m_inputsPopover = nullptr;
    PanelSettingsPopover *m_settingsPopover = nullptr;
};

} // namespace brivane

#pragma once

#include "app/panel/PanelPopover.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace brivane {

class GlassDisplayControls;
class InsightControls;
class InsightViewModel;
class SessionModel;

// The popup of the panel's "Settings" button, with two faces: the settings menu (insight
// controls, column switches and the panel's commands) and the display settings. The panel
// owns which face shows and the column switches; the popover reports the user's choices.
// The display settings edit the session's settings directly.
class PanelSettingsPopover final : public PanelPopover
{
    Q_OBJECT

public:
    PanelSettingsPopover(SessionModel &model, InsightViewModel *insights, QWidget *parent = nullptr);

    // Shows the display settings instead of the menu.
    void showDisplayFace(bool display);
    [[nodiscard]] bool displayFaceShown() const;
    // Shows the panel's column flags without reporting them back.
    void setColumnSwitches(bool showConversation, bool showInsights);
    // The global hot keys the desktop kept for itself: their commands mark the keys.
    void setUnavailableShortcuts(const QList<int> &hotKeyIds);

    [[nodiscard]] InsightControls *insightControls() const { return m_insightControls; }
    [[nodiscard]] QCheckBox *showConversationSwitch() const { return m_showConversation; }
    [[nodiscard]] QCheckBox *showInsightsSwitch() const { return m_showInsights; }
    [[nodiscard]] QPushButton *deeperLookButton() const { return m_deeperLook; }
    [[nodiscard]] QPushButton *answerNowButton() const { return m_answerNow; }
    [[nodiscard]] QPushButton *screenshotButton() const { return m_screenshot; }
    [[nodiscard]] QPushButton *exportButton() const { return m_export; }
    [[nodiscard]] QPushButton *displaySettingsButton() const { return m_displaySettings; }
    [[nodiscard]] GlassDisplayControls *displayControls() const { return m_display; }
    [[nodiscard]] QPushButton *doneButton() const { return m_done; }

    static constexpr int menuWidth = 260;
    static constexpr int displayWidth = 340;
    static inline const QString exportTitle = QStringLiteral("Export this session…");
    static inline const QString displaySettingsTitle = QStringLiteral("Display settings…");

Q_SIGNALS:
    void showConversationChanged(bool show);
    void showInsightsChanged(bool show);
    void deeperLookRequested();
    void answerNowRequested();
    void screenshotRequested();
    void exportRequested();
    void displaySettingsRequested();
    void doneRequested();

private:
    // The settings menu: insight controls, column switches and the panel's commands.
    void buildMenuFace(InsightViewModel *insights);
    void buildDisplayFace();
    // Each display control edits the session's settings.
    void connectDisplayControls();
    [[nodiscard]] QPushButton *commandRow(const QString &title, QWidget *parent);
    void refreshCommands();
    void refreshDisplay();

    QPointer<SessionModel> m_model;
    QStackedWidget *m_faces = nullptr;
    QWidget *m_menu = nullptr;
    QWidget *m_displayFace = nullptr;
    InsightControls *m_insightControls = nullptr;
    QCheckBox *m_showConversation = nullptr;
    QCheckBox *m_showInsights = nullptr;
    QPushButton *m_deeperLook = nullptr;
    QPushButton *m_answerNow = nullptr;
    QPushButton *m_screenshot = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_displaySettings = nullptr;
    GlassDisplayControls *m_display = nullptr;
    QPushButton *m_done = nullptr;
};

} // namespace brivane

/*
 * Builds a settings popover with two faces in a QStackedWidget: a menu of insight controls, column
 * switches and command rows, and a display face of glass controls with a Done button. The
 * constructor builds both faces, forwards their widget signals as its own, and listens to
 * SessionModel so that command availability and display values follow the session. Display edits
 * flow back: each one reads the session's settings, changes one field and writes them back.
 * showDisplayFace swaps faces and resizes the popover to the face shown; it starts on the menu.
 */
#include "app/panel/PanelSettingsPopover.h"

#include "app/insights/InsightControls.h"
#include "app/look/GlassContainer.h"
#include "app/look/InterviewGlass.h"
#include "app/panel/GlassDisplayControls.h"
#include "app/panel/InterviewPanelPresentation.h"
#include "app/session/SessionModel.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace brivane {

PanelSettingsPopover::PanelSettingsPopover(SessionModel &model, InsightViewModel *insights, QWidget *parent)
    : PanelPopover(parent)
    , m_model(&model)
{
    setAccessibleName(QStringLiteral("Settings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_faces = new QStackedWidget(this);
    layout->addWidget(m_faces);

    // Both faces must exist before the connections below, which read their member pointers.
    buildMenuFace(insights);
    buildDisplayFace();

    // The switch and command signals are forwarded unchanged; the popover keeps none of that state
    // itself.
    connect(m_showConversation, &QCheckBox::toggled, this, &PanelSettingsPopover::showConversationChanged);
    connect(m_showInsights, &QCheckBox::toggled, this, &PanelSettingsPopover::showInsightsChanged);
    connect(m_deeperLook, &QPushButton::clicked, this, &PanelSettingsPopover::deeperLookRequested);
    connect(m_answerNow, &QPushButton::clicked, this, &PanelSettingsPopover::answerNowRequested);
    connect(m_screenshot, &QPushButton::clicked, this, &PanelSettingsPopover::screenshotRequested);
    connect(m_export, &QPushButton::clicked, this, &PanelSettingsPopover::exportRequested);
    connect(m_displaySettings, &QPushButton::clicked, this, &PanelSettingsPopover::displaySettingsRequested);
    connect(m_done, &QPushButton::clicked, this, &PanelSettingsPopover::doneRequested);
    connectDisplayControls();

    // Demo, pause and screenshot changes affect only whether the screenshot row is enabled.
    connect(&model, &SessionModel::demoChanged, this, [this] { refreshCommands(); });
    connect(&model, &SessionModel::pausedChanged, this, [this] { refreshCommands(); });
    connect(&model, &SessionModel::takingScreenshotChanged, this, [this] { refreshCommands(); });
    connect(&model, &SessionModel::settingsChanged, this, [this] { refreshDisplay(); });
    // Both refreshes run once now, so the popover starts in step with the model.
    refreshCommands();
    refreshDisplay();
    // Choosing the menu also sets the first size of the popover.
    showDisplayFace(false);
}

void PanelSettingsPopover::buildMenuFace(InsightViewModel *insights)
{
    m_menu = new QWidget(m_faces);
    // A fixed width keeps the face's width independent of its contents.
    m_menu->setFixedWidth(menuWidth);
    auto *menu = new QVBoxLayout(m_menu);
    menu->setContentsMargins(8, 8, 8, 8);
    menu->setSpacing(4);
    m_insightControls = new InsightControls(insights, m_menu);
    menu->addWidget(m_insightControls);
    m_showConversation = new QCheckBox(QStringLiteral("Show conversation"), m_menu);
    menu->addWidget(m_showConversation);
    m_showInsights = new QCheckBox(QStringLiteral("Show insights"), m_menu);
    menu->addWidget(m_showInsights);
    m_deeperLook = commandRow(InterviewPanelPresentation::deeperLookTitle, m_menu);
    menu->addWidget(m_deeperLook);
    menu->addWidget(InterviewGlass::divider(m_menu));
    m_answerNow = commandRow(InterviewPanelPresentation::answerNowTitle, m_menu);
    menu->addWidget(m_answerNow);
    m_screenshot = commandRow(InterviewPanelPresentation::screenshotOnceTitle, m_menu);
    menu->addWidget(m_screenshot);
    m_export = commandRow(exportTitle, m_menu);
    menu->addWidget(m_export);
    menu->addSpacing(3);
    menu->addWidget(InterviewGlass::divider(m_menu));
    menu->addSpacing(3);
    m_displaySettings = commandRow(displaySettingsTitle, m_menu);
    menu->addWidget(m_displaySettings);
    // The menu is added first, so it is the stack's first page.
    m_faces->addWidget(m_menu);
}

void PanelSettingsPopover::buildDisplayFace()
{
    m_displayFace = new QWidget(m_faces);
    m_displayFace->setFixedWidth(displayWidth);
    auto *display = new QVBoxLayout(m_displayFace);
    display->setContentsMargins(22, 22, 22, 22);
    display->setSpacing(16);
    auto *headline = new QLabel(QStringLiteral("Display settings"), m_displayFace);
    headline->setTextFormat(Qt::PlainText);
    QFont headlineFont = headline->font();
    headlineFont.setPixelSize(13);
    headlineFont.setWeight(QFont::DemiBold);
    headline->setFont(headlineFont);
    display->addWidget(headline);
    m_display = new GlassDisplayControls(m_displayFace);
    display->addWidget(m_display);
    m_done = new QPushButton(QStringLiteral("Done"), m_displayFace);
    display->addWidget(m_done, 0, Qt::AlignLeft);
    m_faces->addWidget(m_displayFace);
}

void PanelSettingsPopover::connectDisplayControls()
{
    // Every edit is one change of the session's settings.
    const auto edit = [this](auto change) {
        // A missing model skips the edit.
        if (!m_model)
            return;
        Settings settings = m_model->settings();
        change(settings);
        m_model->setSettings(settings);
    };
    connect(m_display, &GlassDisplayControls::opacityChanged, this,
        [edit](double value) { edit([value](Settings &settings) { settings.opacity = value; }); });
    connect(m_display, &GlassDisplayControls::fontSizeChanged, this,
        [edit](double value) { edit([value](Settings &settings) { settings.fontSize = value; }); });
    connect(m_display, &GlassDisplayControls::textBackgroundOpacityChanged, this,
        [edit](double value) { edit([value](Settings &settings) { settings.setTextBackgroundOpacity(value); }); });
    connect(m_display, &GlassDisplayControls::overlayColorChanged, this,
        [edit](OverlayColor value) { edit([value](Settings &settings) { settings.setOverlayColor(value); }); });
}

QPushButton *PanelSettingsPopover::commandRow(const QString &title, QWidget *parent)
{
    // A plain row: the whole width is clickable, the title at the leading edge.
    auto *row = new QPushButton(title, parent);
    row->setFlat(true);
    QFont font = row->font();
    font.setPixelSize(12);
    row->setFont(font);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px; border: none; }"));
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return row;
}

void PanelSettingsPopover::setUnavailableShortcuts(const QList<int> &hotKeyIds)
{
    using Presentation = InterviewPanelPresentation;
    // Each title is rebuilt from whether its hot-key id is in hotKeyIds: a listed id passes false
    // to commandTitle.
    m_deeperLook->setText(
        Presentation::commandTitle(Presentation::deeperLookTitle, !hotKeyIds.contains(Presentation::deeperLookHotKey)));
    m_answerNow->setText(
        Presentation::commandTitle(Presentation::answerNowTitle, !hotKeyIds.contains(Presentation::answerNowHotKey)));
    m_screenshot->setText(Presentation::commandTitle(
        Presentation::screenshotOnceTitle, !hotKeyIds.contains(Presentation::screenshotOnceHotKey)));
    // A marked row takes two lines: the face is measured again.
    showDisplayFace(displayFaceShown());
}

void PanelSettingsPopover::showDisplayFace(bool display)
{
    m_faces->setCurrentWidget(display ? m_displayFace : m_menu);
    // The popover takes the size of the face it shows.
    m_faces->setFixedSize(m_faces->currentWidget()->sizeHint().expandedTo(m_faces->currentWidget()->minimumSize()));
    // The popover then shrinks or grows to fit the fixed-size stack.
    adjustSize();
}

bool PanelSettingsPopover::displayFaceShown() const
{
    return m_faces->currentWidget() == m_displayFace;
}

void PanelSettingsPopover::setColumnSwitches(bool showConversation, bool showInsights)
{
    // Blocked, so setting the switches from outside does not come back as showConversationChanged
    // or showInsightsChanged.
    const QSignalBlocker quietConversation(m_showConversation);
    const QSignalBlocker quietInsights(m_showInsights);
    m_showConversation->setChecked(showConversation);
    m_showInsights->setChecked(showInsights);
}

void PanelSettingsPopover::refreshCommands()
{
    if (!m_model)
        return;
    // The rule for the screenshot row lives in InterviewPanelPresentation, from the demo, paused
    // and screenshot-in-progress states.
    m_screenshot->setEnabled(
        InterviewPanelPresentation::screenshotEnabled(m_model->demo(), m_model->paused(), m_model->takingScreenshot()));
}

void PanelSettingsPopover::refreshDisplay()
{
    if (!m_model)
        return;
    const Settings &settings = m_model->settings();
    // Blocked so that pushing model values into the controls raises no change signals that would
    // write the settings back to the model.
    const QSignalBlocker quiet(m_display);
    m_display->setOpacity(settings.opacity);
    m_display->setFontSize(settings.fontSize);
    m_display->setTextBackgroundOpacity(settings.textBackgroundOpacity());
    m_display->setOverlayColor(settings.overlayColor());
}

} // namespace brivane

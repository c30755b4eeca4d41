/*
 * Builds the interview panel as one vertical stack of toolbar, status row, permission banner,
 * split columns, error row and footer, and keeps it in step with a SessionModel. Model signals
 * drive narrow refresh methods, each of which rereads the model and rewrites only its own section.
 * User actions either call the model (directly or through SessionCommands) or change m_state;
 * after a state change, applyState brings the columns, follow markers and both popovers in line
 * with it. The constructor order matters: services get defaults before any widget uses them,
 * toolbar buttons exist before the popovers anchor to them, and every section is filled once
 * before the first show.
 */
#include "app/panel/InterviewPanelView.h"

#include "app/insights/InsightColumn.h"
#include "app/insights/PythonTestSheet.h"
#include "app/look/Brand.h"
#include "app/look/InterviewGlass.h"
#include "app/look/SymbolIcon.h"
#include "app/panel/InputsPopover.h"
#include "app/panel/InsightSplitView.h"
#include "app/panel/InterviewPanelPresentation.h"
#include "app/panel/InterviewToolbarLabel.h"
#include "app/panel/LevelView.h"
#include "app/panel/NativeStreamView.h"
#include "app/panel/PanelSettingsPopover.h"
#include "app/panel/SessionCommands.h"
#include "app/panel/SessionInsightViewModel.h"
#include "app/panel/StreamColumn.h"
#include "app/session/SessionModel.h"
#include "platform/files/QtFileChooser.h"
#include "platform/system/DesktopSettingsOpener.h"
#include "platform/system/DesktopUrlOpener.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace brivane {

namespace {

using Presentation = InterviewPanelPresentation;

// The size is set in pixels, rounded and never below 1.
QFont sized(QFont font, double points, QFont::Weight weight = QFont::Normal)
{
    font.setPixelSize(std::max(1, qRound(points)));
    font.setWeight(weight);
    return font;
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void makeSecondary(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
    widget->setPalette(palette);
}

// At most `lines` lines show; the rest is cut off.
void limitLines(QLabel *label, int lines)
{
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The cap is measured with the label's font at the time of the call, so a later font change
    // leaves the height at the old line spacing.
    label->setMaximumHeight(lines * QFontMetrics(label->font()).lineSpacing());
}

QPixmap symbolPixmap(const QString &symbol, int size)
{
    return bundledSymbol(symbol).pixmap(size, size);
}

// The 6 × 6 point status dot.
class StatusDot final : public QWidget
{
public:
    explicit StatusDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(6, 6);
    }

    void setGreen(bool green)
    {
        m_green = green;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Qt's pure green darkened by a factor of 1.2 when green, orange otherwise.
        painter.setBrush(m_green ? QColor(Qt::green).darker(120) : QColor(255, 149, 0));
        painter.drawEllipse(QRectF(0, 0, 6, 6));
    }

private:
    bool m_green = false;
};

} // namespace

InterviewPanelView::InterviewPanelView(SessionModel &model, std::function<void()> onClose,
    std::function<void()> onMinimize, InterviewPanelServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_onClose(std::move(onClose))
    , m_onMinimize(std::move(onMinimize))
    , m_services(std::move(services))
{
    // Must run before any widget is built: buildBanner dereferences the settings opener, and
    // buildColumns, buildPopovers and exportSession pass on or use the services.
    fillDefaultServices();
    // The insight column and the settings popover share this view model, so it is created before
    // either of them.
    m_insightModel = new SessionInsightViewModel(model, this);

    setAccessibleName(QStringLiteral("Interview panel"));
    QPalette inked = palette();
    inked.setColor(QPalette::WindowText, InterviewGlass::ink());
    inked.setColor(QPalette::Text, InterviewGlass::ink());
    setPalette(inked);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_toolbar = new QWidget(this);
    buildToolbar(m_toolbar);
    layout->addWidget(m_toolbar);
    layout->addWidget(InterviewGlass::divider(this));

    buildStatusRow();
    layout->addWidget(m_statusRow);
    m_statusDivider = InterviewGlass::divider(this);
    layout->addWidget(m_statusDivider);
    buildBanner();
    layout->addWidget(m_banner);

    // Stretch 1 gives the split view all the height the fixed rows leave.
    buildColumns();
    layout->addWidget(m_split, 1);
    layout->addWidget(InterviewGlass::divider(this));

    buildErrorRow();
    layout->addWidget(m_errorRow);
    // buildFooter adds its row through layout(), so it runs after the layout exists, and the row
    // lands below the error row.
    buildFooter();

    // The popovers anchor to m_inputs and m_settings, which buildToolbar created above.
    buildPopovers(model);
    connectPresentation();

    // Model signals report only later changes, so each section is filled once here. applyState
    // then lists the columns through refreshColumns, which is what first shows them.
    connectModel();
    refreshToolbar();
    refreshStatus();
    refreshConversation();
    refreshPrompts();
    refreshErrorRow();
    refreshFooter();
    applyState();
}

void InterviewPanelView::fillDefaultServices()
{
    // Only services the caller left empty get the desktop implementations, so any one of them can
    // be supplied separately.
    if (!m_services.settingsOpener)
        m_services.settingsOpener = std::make_shared<DesktopSettingsOpener>();
    if (!m_services.fileChooser)
        m_services.fileChooser = std::make_shared<QtFileChooser>();
    if (!m_services.urlOpener)
        m_services.urlOpener = std::make_shared<DesktopUrlOpener>();
}

void InterviewPanelView::buildColumns()
{
    m_split = new InsightSplitView(this);
    m_conversation = new StreamColumn(QStringLiteral("Live conversation"), QStringLiteral("captions.bubble"), m_split);
    m_prompts = new StreamColumn(QStringLiteral("Quick prompts"), QStringLiteral("sparkles"), m_split);
    m_prompts->setTrailing(QStringLiteral("Live guidance"));
    // The insight column uses the panel's URL opener, so its links go through the same service as
    // the rest of the panel.
    m_insightColumn = new InsightColumn(m_insightModel, m_services.urlOpener, m_split);
    // A column shows once the split view lists it.
    for (QWidget *column : {static_cast<QWidget *>(m_conversation), static_cast<QWidget *>(m_prompts),
             static_cast<QWidget *>(m_insightColumn)})
        column->hide();
}

void InterviewPanelView::buildPopovers(SessionModel &model)
{
    m_inputsPopover = new InputsPopover(model, m_services.settingsOpener, this);
    m_settingsPopover = new PanelSettingsPopover(model, m_insightModel, this);
    m_inputsPopover->setAnchor(m_inputs);
    m_settingsPopover->setAnchor(m_settings);
}

void InterviewPanelView::connectPresentation()
{
    // Presentation state reported by the columns and popovers.
    connect(m_conversation->stream(), &NativeStreamView::followChanged, this, [this](bool follows) {
        m_state.reportFollow(InterviewPanelState::Column::conversation, follows);
        m_conversation->setFollows(follows);
    });
    connect(m_prompts->stream(), &NativeStreamView::followChanged, this, [this](bool follows) {
        m_state.reportFollow(InterviewPanelState::Column::prompts, follows);
        m_prompts->setFollows(follows);
    });
    // backToLive increments the conversation jump counter, and the refresh hands the new value to
    // the stream's apply, which the state treats as a request to return to the live end.
    connect(m_conversation, &StreamColumn::backToLive, this, [this] {
        m_state.backToLive(InterviewPanelState::Column::conversation);
        refreshConversation();
    });
    connect(m_prompts, &StreamColumn::backToLive, this, [this] {
        m_state.backToLive(InterviewPanelState::Column::prompts);
        refreshPrompts();
    });
    connect(m_inputsPopover, &InputsPopover::closed, this, [this] {
        // Acts only while the state still has the popover open, so a closed signal after the state
        // already closed it does not rerun applyState.
        if (!m_state.showInputs)
            return;
        m_state.closeInputs();
        applyState();
    });
    connectSettingsPopover();
}

void InterviewPanelView::connectSettingsPopover()
{
    connect(m_settingsPopover, &PanelSettingsPopover::closed, this, [this] {
        if (!m_state.showSettings)
            return;
        m_state.closeSettings();
        applyState();
    });
    // The switch is stored negated because the state records what the user hid; applyState then
    // recomputes the column list.
    connect(m_settingsPopover, &PanelSettingsPopover::showConversationChanged, this, [this](bool show) {
        m_state.hideConversation = !show;
        applyState();
    });
    connect(m_settingsPopover, &PanelSettingsPopover::showInsightsChanged, this, [this](bool show) {
        m_state.hideInsights = !show;
        applyState();
    });
    // Each of these commands first closes the settings popover, then acts.
    connect(m_settingsPopover, &PanelSettingsPopover::deeperLookRequested, this, &InterviewPanelView::deeperLook);
    connect(m_settingsPopover, &PanelSettingsPopover::answerNowRequested, this, &InterviewPanelView::answerNow);
    connect(m_settingsPopover, &PanelSettingsPopover::screenshotRequested, this, &InterviewPanelView::screenshotOnce);
    connect(m_settingsPopover, &PanelSettingsPopover::exportRequested, this, &InterviewPanelView::exportSession);
    connect(m_settingsPopover, &PanelSettingsPopover::displaySettingsRequested, this, [this] {
        m_state.openDisplaySettings();
        applyState();
    });
    // Done closes the whole popover, whichever face it is showing.
    connect(m_settingsPopover, &PanelSettingsPopover::doneRequested, this, [this] {
        m_state.closeSettings();
        applyState();
    });
}

InterviewPanelView::~InterviewPanelView() = default;

void InterviewPanelView::buildToolbar(QWidget *toolbar)
{
    toolbar->setFont(sized(font(), 12));
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(16, 13, 16, 13);
    row->setSpacing(9);

    // Window controls are optional. With no factory, or a factory that returns null, the row
    // starts with the drag area; the close and minimise callbacks tolerate empty functions.
    if (m_services.windowControls) {
        m_windowControls = m_services.windowControls(
            [this] {
                if (m_onClose)
                    m_onClose();
            },
            [this] {
                if (m_onMinimize)
                    m_onMinimize();
            });
        if (m_windowControls) {
            m_windowControls->setParent(toolbar);
            row->addWidget(m_windowControls, 0, Qt::AlignVCenter);
        }
    }
    // The drag area is reparented into the toolbar, and its stretch of 1 gives it the free space
    // between the window controls and the buttons.
    buildDragArea();
    m_dragArea->setParent(toolbar);
    row->addWidget(m_dragArea, 1);

    m_onTop = new InterviewToolbarLabel(QStringLiteral("On top"), QStringLiteral("pin"), false, toolbar);
    m_screen = new InterviewToolbarLabel(QStringLiteral("Screen"), QStringLiteral("display"), false, toolbar);
    m_debug = new InterviewToolbarLabel(QStringLiteral("Debug"), QStringLiteral("ladybug"), false, toolbar);
    m_inputs = new InterviewToolbarLabel(QStringLiteral("Inputs"), QStringLiteral("waveform"), false, toolbar);
    m_pause = new InterviewToolbarLabel(QStringLiteral("Pause"), QStringLiteral("pause"), false, toolbar);
    m_settings = new InterviewToolbarLabel(QStringLiteral("Settings"), QStringLiteral("gearshape"), false, toolbar);
    // Buttons sit in this order at the trailing end of the row.
    for (InterviewToolbarLabel *button : {m_onTop, m_screen, m_debug, m_inputs, m_pause, m_settings})
        row->addWidget(button, 0, Qt::AlignVCenter);

    // Toggles from the model's current value; the button's look is updated later through
    // alwaysOnTopChanged, not here.
    connect(m_onTop, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->setAlwaysOnTop(!m_model->alwaysOnTop());
    });
    connect(m_screen, &QAbstractButton::clicked, this, [this] {
        if (!m_model)
            return;
        // The settings are copied, changed and written back whole; the toolbar follows through
        // settingsChanged.
        Settings settings = m_model->settings();
        settings.setScreenCaptureEnabled(!settings.screenCaptureEnabled());
        m_model->setSettings(settings);
    });
    connect(m_debug, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->setDebugEnabled(!m_model->debugEnabled());
    });
    // Only opens: pressing Inputs while the popover shows leaves it open. It closes through the
    // popover's closed signal or hideEvent.
    connect(m_inputs, &QAbstractButton::clicked, this, [this] {
        m_state.openInputs();
        applyState();
    });
    connect(m_pause, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            SessionCommands::togglePause(*m_model);
    });
    // pressSettings toggles, so the same button both opens and closes the settings popover.
    connect(m_settings, &QAbstractButton::clicked, this, [this] {
        m_state.pressSettings();
        applyState();
    });
}

void InterviewPanelView::buildDragArea()
{
    m_dragArea = new QWidget(this);
    m_dragArea->setMinimumHeight(43);
    auto *row = new QHBoxLayout(m_dragArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    auto *grip = new QLabel(m_dragArea);
    grip->setPixmap(symbolPixmap(QStringLiteral("line.3.horizontal"), 14));
    makeSecondary(grip);
    row->addWidget(grip);
    row->addWidget(new BrandMark(19, m_dragArea));
    auto *name = plainLabel(QStringLiteral("brivane"), m_dragArea);
    name->setFont(sized(m_dragArea->font(), 12, QFont::Medium));
    row->addWidget(name);
    m_dot = new StatusDot(m_dragArea);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_clock = plainLabel(QString(), m_dragArea);
    // A fixed-pitch system font keeps the clock's width steady as its digits change.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPixelSize(12);
    m_clock->setFont(digits);
    makeSecondary(m_clock);
    row->addWidget(m_clock);
    m_demoBadge = plainLabel(QStringLiteral("DEMO"), m_dragArea);
    m_demoBadge->setFont(sized(m_dragArea->font(), 10));
    makeSecondary(m_demoBadge);
    row->addWidget(m_demoBadge);
    row->addStretch(1);

    if (m_services.dragHandle) {
        m_dragHandle = m_services.dragHandle();
        if (m_dragHandle) {
            // Laid over the whole area, so dragging anywhere on it moves the panel.
            m_dragHandle->setParent(m_dragArea);
            m_dragHandle->raise();
            // The handle is not in the row layout, so the event filter resizes it to cover the
            // area after every resize.
            m_dragArea->installEventFilter(this);
        }
    }
}

void InterviewPanelView::buildStatusRow()
{
    m_statusRow = new QWidget(this);
    m_statusRow->setFont(sized(font(), 11));
    auto *row = new QHBoxLayout(m_statusRow);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    // The two input lines stack in a column that takes the row's stretch, while the speech status
    // keeps its natural width at the right.
    auto *inputs = new QVBoxLayout;
    inputs->setSpacing(3);
    m_microphoneText = plainLabel(QString(), m_statusRow);
    limitLines(m_microphoneText, 2);
    inputs->addWidget(m_microphoneText);
    m_systemAudioText = plainLabel(QString(), m_statusRow);
    limitLines(m_systemAudioText, 2);
    inputs->addWidget(m_systemAudioText);
    row->addLayout(inputs, 1);
    m_speechStatus = plainLabel(QString(), m_statusRow);
    limitLines(m_speechStatus, 2);
    m_speechStatus->setAlignment(Qt::AlignRight | Qt::AlignTop);
    makeSecondary(m_speechStatus);
    row->addWidget(m_speechStatus, 0, Qt::AlignTop);
}

void InterviewPanelView::buildBanner()
{
    m_banner = new QWidget(this);
    m_banner->setFont(sized(font(), 11));
    auto *row = new QHBoxLayout(m_banner);
    row->setContentsMargins(10, 10, 10, 10);
    auto *icon = new QLabel(m_banner);
    icon->setPixmap(symbolPixmap(QStringLiteral("lock.shield"), 14));
    row->addWidget(icon);
    row->addWidget(
        plainLabel(QStringLiteral("System audio blocked · screen recording access is unavailable"), m_banner));
    row->addStretch(1);
    // The button is disabled when the opener cannot open the screen-recording pane, but it stays
    // visible.
    m_screenAccess = new QPushButton(QStringLiteral("Screen access"), m_banner);
    // This desktop has no settings page for screen-recording access.
    m_screenAccess->setEnabled(m_services.settingsOpener->canOpen(SettingsPane::screenRecording));
    row->addWidget(m_screenAccess);
    connect(m_screenAccess, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->openScreenPermissionSettings();
    });
}

void InterviewPanelView::buildErrorRow()
{
    m_errorRow = new QWidget(this);
    m_errorRow->setFont(sized(font(), 11));
    QPalette orange = m_errorRow->palette();
    // The error text uses the status dot's orange, darkened by a factor of 1.15.
    orange.setColor(QPalette::WindowText, QColor(255, 149, 0).darker(115));
    m_errorRow->setPalette(orange);
    auto *row = new QHBoxLayout(m_errorRow);
    row->setContentsMargins(10, 10, 10, 10);
    auto *icon = new QLabel(m_errorRow);
    icon->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.circle"), 14));
    row->addWidget(icon, 0, Qt::AlignTop);
    m_errorText = plainLabel(QString(), m_errorRow);
    m_errorText->setWordWrap(true);
    // Selectable so the user can copy the message.
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    row->addWidget(m_errorText, 1, Qt::AlignTop);
    m_dismissError = new QToolButton(m_errorRow);
    m_dismissError->setAutoRaise(true);
    m_dismissError->setIcon(bundledSymbol(QStringLiteral("xmark")));
    m_dismissError->setToolTip(QStringLiteral("Dismiss"));
    m_dismissError->setAccessibleName(QStringLiteral("Dismiss error"));
    row->addWidget(m_dismissError, 0, Qt::AlignTop);
    connect(m_dismissError, &QToolButton::clicked, this, [this] {
        // Clearing the model's message hides the row through errorMessageChanged and
        // refreshErrorRow.
        if (m_model)
            m_model->setErrorMessage(QString());
    });
}

void InterviewPanelView::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setFont(sized(font(), 11));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    m_footerStatus = plainLabel(QString(), footer);
    limitLines(m_footerStatus, 2);
    row->addWidget(m_footerStatus, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    // Both meters start at level 0 until refreshFooter reads the model.
    m_microphoneLevel = new LevelView(QStringLiteral("You"), 0, footer);
    row->addWidget(m_microphoneLevel);
    m_systemLevel = new LevelView(QStringLiteral("System"), 0, footer);
    row->addWidget(m_systemLevel);
    // layout() is the constructor's QVBoxLayout, so the footer becomes the last row.
    layout()->addWidget(footer);
}

void InterviewPanelView::connectModel()
{
    // Each signal is wired to only the refreshes that read what it changes.
    SessionModel &model = *m_model;
    connect(&model, &SessionModel::alwaysOnTopChanged, this, [this] { refreshToolbar(); });
    connect(&model, &SessionModel::debugEnabledChanged, this, [this] { refreshToolbar(); });
    connect(&model, &SessionModel::busyChanged, this, [this] { refreshToolbar(); });
    connect(&model, &SessionModel::demoChanged, this, [this] {
        refreshToolbar();
        refreshStatus();
    });
    connect(&model, &SessionModel::pausedChanged, this, [this] {
        refreshToolbar();
        refreshStatus();
    });
    connect(&model, &SessionModel::settingsChanged, this, [this] {
        refreshToolbar();
        refreshColumns();
        // The texts are built again only when their look changed.
        const Settings &settings = m_model->settings();
        // m_textSize and m_textBackground hold the look the texts were last built with, since both
        // refreshes record them. An unchanged look skips the rebuild.
        if (settings.fontSize != m_textSize || settings.textBackgroundOpacity() != m_textBackground) {
            refreshConversation();
            refreshPrompts();
        }
        // Set here as well because the refreshes above are skipped when only the locale changed.
        m_conversation->setTrailing(settings.speechLocale);
        update();
    });
    // These values all feed refreshStatus's section: the dot, the clock, the status row and the
    // banner.
    for (auto signal : {&SessionModel::elapsedChanged, &SessionModel::microphoneHealthChanged,
             &SessionModel::meetingHealthChanged, &SessionModel::microphoneStatusChanged,
             &SessionModel::meetingStatusChanged, &SessionModel::systemSpeechStatusChanged,
             &SessionModel::microphoneSpeechStatusChanged, &SessionModel::screenPermissionHelpChanged})
        connect(&model, signal, this, [this] { refreshStatus(); });
    connect(&model, &SessionModel::transcriptsChanged, this, [this] { refreshConversation(); });
    connect(&model, &SessionModel::promptsChanged, this, [this] { refreshPrompts(); });
    connect(&model, &SessionModel::statusChanged, this, [this] {
        // The quick prompts show the status only while there are no cards (PromptText
        // formats nothing for it otherwise).
        refreshPrompts();
        refreshFooter();
    });
    connect(&model, &SessionModel::errorMessageChanged, this, [this] { refreshErrorRow(); });
    connect(&model, &SessionModel::micLevelChanged, this, [this] { refreshFooter(); });
    connect(&model, &SessionModel::meetingLevelChanged, this, [this] { refreshFooter(); });
}

void InterviewPanelView::refreshToolbar()
{
    if (!m_model)
        return;
    const SessionModel &model = *m_model;
    const bool onTop = model.alwaysOnTop();
    m_onTop->setSymbol(Presentation::onTopSymbol(onTop));
    m_onTop->setSelected(onTop);
    m_onTop->setToolTip(Presentation::onTopHelp(onTop));
    m_onTop->setAccessibleName(QStringLiteral("Always on top"));
    m_onTop->setAccessibleDescription(Presentation::onOff(onTop));

    const bool capture = model.settings().screenCaptureEnabled();
    m_screen->setSelected(capture);
    m_screen->setToolTip(Presentation::screenHelp(capture));
    m_screen->setAccessibleName(QStringLiteral("Screen capture"));
    m_screen->setAccessibleDescription(Presentation::onOff(capture));

    m_debug->setSelected(model.debugEnabled());
    // The Inputs button is hidden during a demo.
    m_inputs->setVisible(Presentation::showsInputsButton(model.demo()));
    m_pause->setTitle(Presentation::pauseTitle(model.paused()));
    m_pause->setSymbol(Presentation::pauseSymbol(model.paused()));
    m_pause->setEnabled(!model.busy());
    // The highlight follows the panel state, not the model.
    m_settings->setSelected(m_state.showSettings);
}

void InterviewPanelView::refreshStatus()
{
    if (!m_model)
        return;
    const SessionModel &model = *m_model;
    m_dotGreen = Presentation::statusDotGreen(
        model.paused(), model.demo(), model.microphoneHealth().connected, model.meetingHealth().connected);
    // m_dot holds the StatusDot created in buildDragArea as a plain widget pointer, hence the
    // cast.
    static_cast<StatusDot *>(m_dot)->setGreen(m_dotGreen);
    m_clock->setText(Presentation::clockText(model.elapsed()));
    m_demoBadge->setVisible(model.demo());

    // The status row and its divider hide together during a demo or pause, and their texts are
    // rewritten only while shown. demoChanged and pausedChanged also call this method, so the
    // texts are filled again when the row reappears.
    const bool statusRow = Presentation::showsStatusRow(model.demo(), model.paused());
    m_statusRow->setVisible(statusRow);
    m_statusDivider->setVisible(statusRow);
    if (statusRow) {
        m_microphoneText->setText(QStringLiteral("You: ")
            + Presentation::inputText(model.microphoneHealth(), model.microphoneStatus(), model.elapsed()));
        m_systemAudioText->setText(QStringLiteral("System audio: ")
            + Presentation::inputText(model.meetingHealth(), model.meetingStatus(), model.elapsed()));
        m_speechStatus->setText(model.speechStatus());
    }
    // The banner needs both a non-demo session and non-empty help text from the model.
    m_banner->setVisible(Presentation::showsPermissionBanner(model.demo(), model.screenPermissionHelp()));
}

void InterviewPanelView::refreshConversation()
{
    if (!m_model)
        return;
    const Settings &settings = m_model->settings();
    // Records the look used, for the settingsChanged comparison; refreshPrompts writes the same
    // two fields.
    m_textSize = settings.fontSize;
    m_textBackground = settings.textBackgroundOpacity();
    m_conversation->setTrailing(settings.speechLocale);
    // Only the segments that changed are formatted and shown again.
    m_conversation->stream()->apply(
        m_conversationText.update(m_model->transcripts(), settings.fontSize, settings.textBackgroundOpacity()),
        m_state.conversationJump);
}

void InterviewPanelView::refreshPrompts()
{
    if (!m_model)
        return;
    const Settings &settings = m_model->settings();
    m_textSize = settings.fontSize;
    // The jump counter is passed on every refresh, not only after Back to live. Answer now counts
    // as available unless its hot-key id is in m_unavailableShortcuts.
    m_textBackground = settings.textBackgroundOpacity();
    // Only the cards that changed are formatted and shown again.
    m_prompts->stream()->apply(
        m_promptText.update(m_model->prompts(), settings.fontSize, settings.textBackgroundOpacity(), m_model->status(),
            !m_unavailableShortcuts.contains(Presentation::answerNowHotKey)),
        m_state.promptsJump);
}

// Passes the ids of the hot keys the desktop keeps out to the settings popover, to the inputs
// popover (screenshot only) and to the prompts text. The prompts are rebuilt here because no model
// signal reports this change.
void InterviewPanelView::setUnavailableShortcuts(const QList<int> &hotKeyIds)
{
    m_unavailableShortcuts = hotKeyIds;
    m_settingsPopover->setUnavailableShortcuts(hotKeyIds);
    m_inputsPopover->setScreenshotShortcutAvailable(!hotKeyIds.contains(Presentation::screenshotOnceHotKey));
    refreshPrompts();
}

void InterviewPanelView::refreshColumns()
{
    if (!m_model)
        return;
    const QStringList keys = Presentation::columnKeys(m_state, m_model->settings().insightMode());
    // Unchanged keys skip setColumns, which would rebuild the handles and cancel a drag in
    // progress.
    if (keys == m_columnKeys)
        return;
    m_columnKeys = keys;
    QList<InsightSplitView::Column> columns;
    for (const QString &key : keys) {
        // Any key other than live or quick maps to the insight column.
        QWidget *view = key == Presentation::liveColumn ? static_cast<QWidget *>(m_conversation)
            : key == Presentation::quickColumn          ? static_cast<QWidget *>(m_prompts)
                                                        : static_cast<QWidget *>(m_insightColumn);
        columns.append({key, view});
    }
    m_split->setColumns(columns);
}

void InterviewPanelView::refreshErrorRow()
{
    if (!m_model)
        return;
    const QString &message = m_model->errorMessage();
    m_errorText->setText(message);
    // An empty message hides the row.
    m_errorRow->setVisible(!message.isEmpty());
}

void InterviewPanelView::refreshFooter()
{
    if (!m_model)
        return;
    m_footerStatus->setText(m_model->status());
    m_microphoneLevel->setLevel(m_model->micLevel());
    m_systemLevel->setLevel(m_model->meetingLevel());
}

void InterviewPanelView::applyState()
{
    // Everything is recomputed from m_state on each call, so the view ends the same whatever order
    // the state changed in.
    refreshColumns();
    m_conversation->setFollows(m_state.conversationFollows);
    m_prompts->setFollows(m_state.promptsFollow);
    m_settings->setSelected(m_state.showSettings);

    m_settingsPopover->setColumnSwitches(!m_state.hideConversation, !m_state.hideInsights);
    // The face is set only when it differs, so calls that leave showDisplay alone do not reset the
    // popover.
    if (m_settingsPopover->displayFaceShown() != m_state.showDisplay)
        m_settingsPopover->showDisplayFace(m_state.showDisplay);
    // Opening places and then shows the popover, and closing hides it. Staying open places it
    // again, and placement calls adjustSize, so a face change gets the new size.
    if (m_state.showSettings && !m_settingsPopover->isVisible()) {
        placeSettingsPopover();
        m_settingsPopover->show();
    } else if (!m_state.showSettings && m_settingsPopover->isVisible()) {
        m_settingsPopover->hide();
    } else if (m_state.showSettings) {
        placeSettingsPopover();
    }

    if (m_state.showInputs && !m_inputsPopover->isVisible()) {
        placeInputsPopover();
        m_inputsPopover->show();
    } else if (!m_state.showInputs && m_inputsPopover->isVisible()) {
        m_inputsPopover->hide();
    }
}

namespace {

// Keeps a popup of `size` at `wanted` inside the available area of the screen it is on.
QPoint onScreen(QPoint wanted, QSize size, const QWidget *reference)
{
    const QScreen *screen = reference->screen();
    // With no screen the wanted point is used unclamped.
    if (!screen)
        return wanted;
    const QRect area = screen->availableGeometry();
    // QRect's right() and bottom() are inclusive, hence the +1; the max keeps the range valid when
    // the popup is larger than the area, pinning it to the left or top edge. Example: an area from
    // 0 to 1919 and a 490-wide popup at x 1600 give x 1430.
    wanted.setX(std::clamp(wanted.x(), area.left(), std::max(area.left(), area.right() - size.width() + 1)));
    wanted.setY(std::clamp(wanted.y(), area.top(), std::max(area.top(), area.bottom() - size.height() + 1)));
    return wanted;
}

} // namespace

void InterviewPanelView::placeSettingsPopover()
{
    // Below the settings button, its trailing edge at the button's.
    m_settingsPopover->adjustSize();
    const QSize size = m_settingsPopover->size();
    // The button's bottom-right corner in global coordinates; the popover's right edge aligns with
    // it and its top sits 4 points lower.
    const QPoint corner = m_settings->mapToGlobal(QPoint(m_settings->width(), m_settings->height()));
    m_settingsPopover->move(onScreen(QPoint(corner.x() - size.width(), corner.y() + 4), size, this));
}

void InterviewPanelView::placeInputsPopover()
{
    // Centred on the panel, below the toolbar; at its full height (adjustSize would stop at
    // two thirds of the screen).
    m_inputsPopover->ensurePolished();
    // The hint is read after polishing, so the style and fonts that affect it are already applied.
    m_inputsPopover->resize(m_inputsPopover->sizeHint());
    const QSize size = m_inputsPopover->size();
    // The panel's horizontal centre and the toolbar's last pixel row, mapped to global
    // coordinates.
    const QPoint top = mapToGlobal(QPoint(width() / 2, m_toolbar->geometry().bottom()));
    m_inputsPopover->move(onScreen(QPoint(top.x() - size.width() / 2, top.y() + 4), size, this));
}

void InterviewPanelView::deeperLook()
{
    m_state.closeSettings();
    applyState();
    if (m_model)
        m_model->requestInsight();
}

void InterviewPanelView::answerNow()
{
    m_state.closeSettings();
    applyState();
    if (m_model)
        m_model->requestHint(Presentation::answerNowTrigger);
}

void InterviewPanelView::screenshotOnce()
{
    m_state.closeSettings();
    applyState();
    if (m_model)
        SessionCommands::refreshScreen(*m_model);
}

void InterviewPanelView::exportSession()
{
    m_state.closeSettings();
    applyState();
    // The dialog opens only after the popover is hidden. An empty result from the chooser exports
    // nothing, and m_model is checked only after the dialog returns.
    const std::optional<QString> path = m_services.fileChooser->chooseSaveFile(
        this, exportDialogTitle, SessionModel::exportFileName, QStringLiteral("JSON"), {QStringLiteral("json")});
    if (path && m_model)
        SessionCommands::exportSession(*m_model, *path);
}

bool InterviewPanelView::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the drag handle covering the whole area and above its children after every resize; the
    // event is always passed on, never filtered out.
    if (watched == m_dragArea && m_dragHandle && event->type() == QEvent::Resize) {
        m_dragHandle->setGeometry(m_dragArea->rect());
        m_dragHandle->raise();
    }
    return QWidget::eventFilter(watched, event);
}

void InterviewPanelView::hideEvent(QHideEvent *event)
{
    // The popovers go with the panel (the interview ended, the panel was minimised).
    QWidget::hideEvent(event);
    // When neither popover is open there is nothing to close; otherwise both flags clear, and
    // applyState hides whatever is showing.
    if (!m_state.showSettings && !m_state.showInputs)
        return;
    m_state.closeSettings();
    m_state.closeInputs();
    applyState();
}

void InterviewPanelView::paintEvent(QPaintEvent *)
{
    // With no model nothing is painted, not even the background.
    if (!m_model)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, InterviewGlass::cornerRadius, InterviewGlass::cornerRadius);
    // Fills are clipped to the rounded panel shape, so the corners stay transparent.
    painter.setClipPath(shape);

    const Settings &settings = m_model->settings();
    QColor tint = InterviewGlass::color(settings.overlayColor());
    // The user's opacity becomes the tint's alpha; a non-finite value counts as fully opaque, and
    // others are clamped to 0..1.
    tint.setAlphaF(float(std::clamp(std::isfinite(settings.opacity) ? settings.opacity : 1.0, 0.0, 1.0)));
    painter.fillRect(bounds, tint);
    QColor toolbar(Qt::white);
    toolbar.setAlphaF(0.24f);
    // The toolbar strip gets a white overlay at 24 percent over the tint.
    painter.fillRect(m_toolbar->geometry(), toolbar);
    // The orange wash is drawn only while the banner is visible, since a hidden widget keeps its
    // old geometry.
    if (m_banner->isVisible()) {
        QColor orange(255, 149, 0);
        orange.setAlphaF(0.15f);
        painter.fillRect(m_banner->geometry(), orange);
    }

    // A 1-point border inside the edge, light at the top leading corner.
    QLinearGradient border(bounds.topLeft(), bounds.bottomRight());
    QColor light(Qt::white);
    light.setAlphaF(0.85f);
    QColor blue = QColor::fromRgbF(0.55f, 0.72f, 0.85f);
    blue.setAlphaF(0.55f);
    border.setColorAt(0, light);
    border.setColorAt(1, blue);
    // Clipping is off for the border, so the stroke is not cut by the clip path. The half-point
    // inset and the half-point smaller radius keep the 1-point line inside the edge and concentric
    // with the corners.
    painter.setClipping(false);
    painter.setPen(QPen(QBrush(border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(
        bounds.adjusted(0.5, 0.5, -0.5, -0.5), InterviewGlass::cornerRadius - 0.5, InterviewGlass::cornerRadius - 0.5);
}

} // namespace brivane

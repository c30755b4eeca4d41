/*
 * Builds the inputs popover: status lines for microphone, captions, system audio and screen, a
 * one-shot screenshot button, three screen capture check boxes, and buttons that open desktop
 * settings or retry captions. The constructor builds the widgets first, then enables the settings
 * buttons, wires the controls and the model signals, and fills everything by refresh; the
 * connections need the widgets to exist. Each model change it listens to reruns refresh, which
 * rewrites all labels and boxes from the model. Check box changes go back to the model as a whole
 * edited copy of the settings.
 */
#include "app/panel/InputsPopover.h"

#include "app/look/GlassContainer.h"
#include "app/look/InterviewGlass.h"
#include "app/panel/InterviewPanelPresentation.h"
#include "app/panel/SessionCommands.h"
#include "app/session/SessionModel.h"
#include "platform/system/DesktopSettingsOpener.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Plain text keeps the model's status strings literal; word wrap lets the long notes fit the fixed
// popover width.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A note: callout size, secondary ink.
QLabel *note(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
    label->setPalette(palette);
    return label;
}

} // namespace

InputsPopover::InputsPopover(SessionModel &model, std::shared_ptr<SettingsOpener> settingsOpener, QWidget *parent)
    : PanelPopover(parent)
    , m_model(&model)
    , m_opener(std::move(settingsOpener))
{
    // A missing opener is replaced by the desktop one, so the button handlers can call m_opener
    // without a check.
    if (!m_opener)
        m_opener = std::make_shared<DesktopSettingsOpener>();
    setAccessibleName(QStringLiteral("Interview inputs"));
    QFont base = font();
    base.setPixelSize(12);
    setFont(base);
    // A fixed width; sizeHint then asks the layout for the height the wrapped notes need at this
    // width.
    setFixedWidth(popoverWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    buildAudioInputs(layout);
    buildScreenInput(layout);
    buildButtonRows(layout);

    // Pages this desktop has no counterpart for leave their buttons disabled.
    m_dictation->setEnabled(m_opener && m_opener->canOpen(SettingsPane::dictation));
    m_sound->setEnabled(m_opener && m_opener->canOpen(SettingsPane::sound));
    m_screenAccess->setEnabled(m_opener && m_opener->canOpen(SettingsPane::screenRecording));

    connectControls();
    connectModel(model);
    refresh();
}

void InputsPopover::buildAudioInputs(QVBoxLayout *layout)
{
    QLabel *title = plainLabel(QStringLiteral("Interview inputs"), this);
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    headline.setPixelSize(13);
    title->setFont(headline);
    layout->addWidget(title);
    layout->addWidget(note(QStringLiteral("You can open brivane before the meeting. Available inputs connect "
                                          "automatically; waiting inputs are checked every 5 seconds after each "
                                          "attempt."),
        this));
    // The status labels start empty; refresh fills them with the model's current status.
    m_microphone = plainLabel(QString(), this);
    layout->addWidget(m_microphone);
    m_microphoneCaptions = plainLabel(QString(), this);
    layout->addWidget(m_microphoneCaptions);
    m_systemCaptions = plainLabel(QString(), this);
    layout->addWidget(m_systemCaptions);
    m_systemAudio = plainLabel(QString(), this);
    layout->addWidget(m_systemAudio);
    layout->addWidget(note(QStringLiteral("All apps except brivane, including other tabs and notifications."), this));
}

void InputsPopover::buildScreenInput(QVBoxLayout *layout)
{
    m_screen = plainLabel(QString(), this);
    layout->addWidget(m_screen);
    layout->addWidget(note(QStringLiteral("Reads the full display under your mouse. Switch tabs or apps freely; "
                                          "brivane is excluded from its own screenshots."),
        this));
    // Starts with the plain title; setScreenshotShortcutAvailable rewrites it later.
    m_screenshot = new QPushButton(InterviewPanelPresentation::screenshotOnceTitle, this);
    layout->addWidget(m_screenshot, 0, Qt::AlignLeft);
    layout->addWidget(note(QStringLiteral("Captures once for the current answer, even when screen capture is off. "
                                          "Does not enable automatic capture."),
        this));
    m_screenCapture = new QCheckBox(QStringLiteral("Screen capture"), this);
    layout->addWidget(m_screenCapture);
    m_autoScreen = new QCheckBox(QStringLiteral("Automatically read screen changes"), this);
    layout->addWidget(m_autoScreen);
    m_screenImages = new QCheckBox(QStringLiteral("Include screen images when useful"), this);
    layout->addWidget(m_screenImages);
    layout->addWidget(note(QStringLiteral("Code, diagrams and uncertain OCR may include a cropped screenshot in AI "
                                          "requests. brivane is excluded. Images are not saved to history or sent "
                                          "to web search."),
        this));
    layout->addWidget(note(QStringLiteral("Connected but quiet is normal before the conversation starts. Sound "
                                          "activity does not guarantee that captions are available."),
        this));
}

void InputsPopover::buildButtonRows(QVBoxLayout *layout)
{
    auto *repairs = new QHBoxLayout;
    m_dictation = new QPushButton(QStringLiteral("Dictation settings"), this);
    repairs->addWidget(m_dictation);
    m_retryCaptions = new QPushButton(QStringLiteral("Retry captions"), this);
    repairs->addWidget(m_retryCaptions);
    repairs->addStretch(1);
    layout->addLayout(repairs);

    auto *closing = new QHBoxLayout;
    m_sound = new QPushButton(QStringLiteral("Sound settings"), this);
    closing->addWidget(m_sound);
    m_screenAccess = new QPushButton(QStringLiteral("Screen access"), this);
    closing->addWidget(m_screenAccess);
    closing->addStretch(1);
    // The stretch before Done pushes it to the right edge, away from the settings buttons.
    m_done = new QPushButton(QStringLiteral("Done"), this);
    closing->addWidget(m_done);
    layout->addLayout(closing);
}

void InputsPopover::connectControls()
{
    // Takes one screenshot whatever the capture boxes say; refresh decides whether the button is
    // enabled.
    connect(m_screenshot, &QPushButton::clicked, this, [this] {
        if (m_model)
            SessionCommands::refreshScreen(*m_model);
    });
    // Each box edits one setting through changeSettings, which writes the whole settings back to
    // the model.
    connect(m_screenCapture, &QCheckBox::toggled, this,
        [this](bool on) { changeSettings([on](Settings &settings) { settings.setScreenCaptureEnabled(on); }); });
    connect(m_autoScreen, &QCheckBox::toggled, this,
        [this](bool on) { changeSettings([on](Settings &settings) { settings.autoScreen = on; }); });
    connect(m_screenImages, &QCheckBox::toggled, this,
        [this](bool on) { changeSettings([on](Settings &settings) { settings.setScreenImages(on); }); });
    connect(m_dictation, &QPushButton::clicked, this, [this] { m_opener->open(SettingsPane::dictation); });
    connect(m_retryCaptions, &QPushButton::clicked, this, [this] {
        if (m_model)
            SessionCommands::retryCaptions(*m_model);
    });
    connect(m_sound, &QPushButton::clicked, this, [this] { m_opener->open(SettingsPane::sound); });
    // Screen access goes through the model rather than the opener, unlike the dictation and sound
    // buttons.
    connect(m_screenAccess, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->openScreenPermissionSettings();
    });
    // Done only hides the popover; each box change was already written as it happened.
    connect(m_done, &QPushButton::clicked, this, &QWidget::hide);
}

void InputsPopover::connectModel(SessionModel &model)
{
    // Any of these changes reruns the whole refresh, which reads everything fresh from the model,
    // so which signal fired does not matter.
    const auto refreshing = [this] { refresh(); };
    connect(&model, &SessionModel::microphoneStatusChanged, this, refreshing);
    connect(&model, &SessionModel::microphoneSpeechStatusChanged, this, refreshing);
    connect(&model, &SessionModel::systemSpeechStatusChanged, this, refreshing);
    connect(&model, &SessionModel::meetingStatusChanged, this, refreshing);
    connect(&model, &SessionModel::screenStatusChanged, this, refreshing);
    connect(&model, &SessionModel::demoChanged, this, refreshing);
    connect(&model, &SessionModel::pausedChanged, this, refreshing);
    connect(&model, &SessionModel::takingScreenshotChanged, this, refreshing);
    connect(&model, &SessionModel::settingsChanged, this, refreshing);
}

void InputsPopover::setScreenshotShortcutAvailable(bool available)
{
    // The title comes from the presentation helper, given whether a screenshot shortcut is
    // available.
    m_screenshot->setText(
        InterviewPanelPresentation::commandTitle(InterviewPanelPresentation::screenshotOnceTitle, available));
}

QSize InputsPopover::sizeHint() const
{
    // The wrapped notes need the height they take at the popover's width.
    return {popoverWidth, heightForWidth(popoverWidth)};
}

void InputsPopover::changeSettings(const std::function<void(Settings &)> &change)
{
    // With no model there is nothing to write to; the toggle only changes the box.
    if (!m_model)
        return;
    // Copy, edit, write back: the other settings stay as they were. If the model then emits
    // settingsChanged, refresh sets the boxes again under signal blockers, so no toggle loops back
    // here.
    Settings settings = m_model->settings();
    change(settings);
    m_model->setSettings(settings);
}

void InputsPopover::refresh()
{
    if (!m_model)
        return;
    const SessionModel &model = *m_model;
    m_microphone->setText(QStringLiteral("Microphone: ") + model.microphoneStatus());
    m_microphoneCaptions->setText(QStringLiteral("Your captions: ") + model.microphoneSpeechStatus());
    m_systemCaptions->setText(QStringLiteral("System captions: ") + model.systemSpeechStatus());
    m_systemAudio->setText(QStringLiteral("System audio: ") + model.meetingStatus());
    m_screen->setText(QStringLiteral("Screen: ") + model.screenStatus());
    // The one-shot button depends on the demo and paused states and on whether a screenshot is
    // already being taken.
    m_screenshot->setEnabled(
        InterviewPanelPresentation::screenshotEnabled(model.demo(), model.paused(), model.takingScreenshot()));

    // Showing the stored values reports nothing back.
    const Settings &settings = model.settings();
    const bool capture = settings.screenCaptureEnabled();
    for (auto [box, value] : {std::pair {m_screenCapture, capture}, std::pair {m_autoScreen, settings.autoScreen},
             std::pair {m_screenImages, settings.screenImages()}}) {
        // Each box gets its own blocker for its own setChecked, so showing stored values calls no
        // toggled handler and writes nothing back.
        const QSignalBlocker quiet(box);
        box->setChecked(value);
    }
    // With capture off, the two dependent boxes are disabled but still show their stored values,
    // which come back when capture is turned on.
    m_autoScreen->setEnabled(capture);
    m_screenImages->setEnabled(capture);
}

} // namespace brivane

/*
 * Builds the audio and capture section. It has a speech-recognition group with the
 * network-recognition toggle. It also has an inputs group with the screen-capture and auto-read
 * toggles, buttons that open desktop settings panes, and the screen-access check with its
 * feedback. Toggles write through the same copy-change-write helper as the other sections, and
 * settingsChanged redraws them through render(). Each pane button is stored with its pane in
 * m_panes, so paneButton() can look it up later.
 */
#include "app/settings/AudioCaptureSettings.h"

#include "app/kit/ScreenAccessButton.h"
#include "app/kit/ScreenAccessFeedback.h"
#include "app/kit/WorkspaceFlow.h"
#include "app/kit/WorkspacePageParts.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/session/SessionModel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace brivane {

namespace {

using Parts = WorkspacePageParts;
using Pane = SettingsPane;

// Copies the whole Settings value, applies one change and writes it back, so each toggle updates a
// single field and leaves the rest as the model held them.
template <class Change> void edit(SessionModel &model, Change &&change)
{
    Settings settings = model.settings();
    change(settings);
    model.setSettings(settings);
}

// Gives the checkbox the workspace font at size 14, so all three toggles match.
QCheckBox *checkbox(const QString &title, QWidget *parent)
{
    auto *box = new QCheckBox(title, parent);
    box->setFont(WorkspaceStyle::font(14));
    return box;
}

} // namespace

AudioCaptureSettings::AudioCaptureSettings(SessionModel &model, SettingsOpener &opener, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_opener(opener)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    auto speech = Parts::groupBox(QStringLiteral("Speech recognition"), 12, 14, this);
    speech.layout->addWidget(Parts::text(
        QStringLiteral("Conversation language is selected on Prepare and applies to captions and all AI answers."), 14,
        speech.box));
    m_networkSpeech
        = checkbox(QStringLiteral("Allow Apple network recognition when local recognition is unavailable"), speech.box);
    speech.layout->addWidget(m_networkSpeech);
    speech.layout->addWidget(Parts::secondary(QStringLiteral("Off by default. Enabling this permits the Speech "
                                                             "framework to send audio to Apple. Captions preserve "
                                                             "the spoken language."),
        12, speech.box));
    column->addWidget(speech.box);

    auto inputs = Parts::groupBox(QStringLiteral("Inputs & permissions"), 12, 14, this);
    inputs.layout->addWidget(Parts::text(QStringLiteral("Uses the default microphone and system audio from all apps "
                                                        "except brivane. Full-screen reading follows the mouse "
                                                        "across displays."),
        14, inputs.box));
    m_screenCapture = checkbox(QStringLiteral("Screen capture"), inputs.box);
    m_autoScreen = checkbox(QStringLiteral("Automatically read screen changes"), inputs.box);
    inputs.layout->addWidget(m_screenCapture);
    inputs.layout->addWidget(m_autoScreen);

    auto *buttons = new QWidget(inputs.box);
    auto *flow = new WorkspaceFlow(10, buttons);
    // Buttons are added in this order, and paneButton() searches m_panes in the same order.
    const QList<std::pair<Pane, QString>> panes {
        {Pane::screenRecording, QStringLiteral("Screen recording")},
        {Pane::microphone, QStringLiteral("Microphone")},
        {Pane::dictation, QStringLiteral("Speech recognition")},
        {Pane::sound, QStringLiteral("Input device")},
    };
    for (const auto &[pane, title] : panes) {
        QPushButton *button = Parts::button(title, buttons);
        // A pane this desktop lacks is offered disabled rather than doing nothing.
        button->setEnabled(m_opener.canOpen(pane));
        // The pane is captured by value, so each button opens its own pane, not whichever pane the
        // loop reached last.
        connect(button, &QPushButton::clicked, this, [this, pane] { m_opener.open(pane); });
        flow->addWidget(button);
        m_panes.append({pane, button});
    }
    // The screen-access check joins the same flow, after the four pane buttons.
    m_check = new ScreenAccessButton(&m_model, buttons);
    flow->addWidget(m_check);
    inputs.layout->addWidget(buttons);
    m_feedback = new ScreenAccessFeedback(&m_model, inputs.box);
    inputs.layout->addWidget(m_feedback);
    column->addWidget(inputs.box);

    connect(m_networkSpeech, &QCheckBox::toggled, &m_model,
        [this](bool on) { edit(m_model, [on](Settings &s) { s.allowAppleNetworkSpeech = on; }); });
    connect(m_screenCapture, &QCheckBox::toggled, &m_model,
        [this](bool on) { edit(m_model, [on](Settings &s) { s.setScreenCaptureEnabled(on); }); });
    connect(m_autoScreen, &QCheckBox::toggled, &m_model,
        [this](bool on) { edit(m_model, [on](Settings &s) { s.autoScreen = on; }); });
    connect(&m_model, &SessionModel::settingsChanged, this, &AudioCaptureSettings::render);
    render();
}

// Linear search over the stored pairs. Returns the first button for `pane`, or nullptr if that
// pane was never added.
QPushButton *AudioCaptureSettings::paneButton(SettingsPane pane) const
{
    for (const auto &[shown, button] : m_panes) {
        if (shown == pane)
            return button;
    }
    return nullptr;
}

void AudioCaptureSettings::render()
{
    const Settings &settings = m_model.settings();
    // All three toggles are blocked, so setting them from the model does not fire toggled and
    // write the same values back through edit().
    const QSignalBlocker quietSpeech(m_networkSpeech);
    const QSignalBlocker quietCapture(m_screenCapture);
    const QSignalBlocker quietAuto(m_autoScreen);
    m_networkSpeech->setChecked(settings.allowAppleNetworkSpeech);
    m_screenCapture->setChecked(settings.screenCaptureEnabled());
    // Keeps its value while screen capture is off.
    m_autoScreen->setChecked(settings.autoScreen);
    // Auto-read can be changed only while screen capture is on, which keeps its state tied to
    // capture.
    m_autoScreen->setEnabled(settings.screenCaptureEnabled());
}

} // namespace brivane

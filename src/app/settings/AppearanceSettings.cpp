/*
 * Binds the conversation window's display controls to the session settings in both directions.
 * Each control signal copies the whole Settings value, changes one field and writes it back
 * through setSettings(). The model's settingsChanged signal then calls render(), which pushes
 * every value back into the controls while their signals are blocked, so an update does not loop
 * back into another edit.
 */
#include "app/settings/AppearanceSettings.h"

#include "app/kit/WorkspacePageParts.h"
#include "app/panel/GlassDisplayControls.h"
#include "app/session/SessionModel.h"

#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Changes one value of the session's settings.
template <class Change> void edit(SessionModel &model, Change &&change)
{
    // Copy, change, write back: setSettings() always receives a complete value, so the other
    // fields keep what the model held at that moment.
    Settings settings = model.settings();
    change(settings);
    model.setSettings(settings);
}

} // namespace

AppearanceSettings::AppearanceSettings(SessionModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto box = WorkspacePageParts::groupBox(QStringLiteral("Conversation window"), 12, 14, this);
    m_controls = new GlassDisplayControls(box.box);
    box.layout->addWidget(m_controls);
    box.layout->addWidget(WorkspacePageParts::secondary(
        QStringLiteral("The interview window keeps text opaque and both columns independently scrollable. Use On "
                       "top during an interview to keep it above other windows."),
        12, box.box));
    outer->addWidget(box.box);

    // The model is the context object, so these connections end when either the controls or the
    // model is destroyed.
    connect(m_controls, &GlassDisplayControls::opacityChanged, &m_model,
        [this](double value) { edit(m_model, [value](Settings &s) { s.opacity = value; }); });
    connect(m_controls, &GlassDisplayControls::fontSizeChanged, &m_model,
        [this](double value) { edit(m_model, [value](Settings &s) { s.fontSize = value; }); });
    connect(m_controls, &GlassDisplayControls::textBackgroundOpacityChanged, &m_model,
        [this](double value) { edit(m_model, [value](Settings &s) { s.setTextBackgroundOpacity(value); }); });
    connect(m_controls, &GlassDisplayControls::overlayColorChanged, &m_model,
        [this](OverlayColor value) { edit(m_model, [value](Settings &s) { s.setOverlayColor(value); }); });
    connect(&m_model, &SessionModel::settingsChanged, this, &AppearanceSettings::render);
    render();
}

void AppearanceSettings::render()
{
    const Settings &settings = m_model.settings();
    // Without the blocker, the setters below would emit their change signals and re-enter edit()
    // with the values just read.
    const QSignalBlocker quiet(m_controls);
    m_controls->setOpacity(settings.opacity);
    m_controls->setFontSize(settings.fontSize);
    m_controls->setTextBackgroundOpacity(settings.textBackgroundOpacity());
    m_controls->setOverlayColor(settings.overlayColor());
}

} // namespace brivane

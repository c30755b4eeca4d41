/*
 * Keeps the screen-access button in step with the session model. A click asks the model to refresh
 * its sources. Each change of the check state, the activity or the busy flag redraws the label and
 * enabled state.
 */
#include "app/workspace/ScreenAccessButton.h"

#include "app/session/SessionModel.h"
#include "app/workspace/WorkspaceButtonStyle.h"

namespace brivane {

ScreenAccessButton::ScreenAccessButton(SessionModel &model, QWidget *parent)
    : QPushButton(parent)
    , m_model(model)
{
    WorkspaceButtonStyle {}.apply(this);
    // Runs on by itself; the outcome shows in the session's check state.
    connect(this, &QPushButton::clicked, &m_model, [this] { m_model.refreshSources(); });
    // Any of these three signals can change the text or the enabled state, so each one redraws.
    for (auto signal :
        {&SessionModel::screenAccessCheckChanged, &SessionModel::activeChanged, &SessionModel::busyChanged})
        connect(&m_model, signal, this, &ScreenAccessButton::render);
    // Draws once so the button is right before any signal fires.
    render();
}

void ScreenAccessButton::render()
{
    const bool checking = m_model.screenAccessCheck().state() == ScreenAccessCheck::State::checking;
    setText(checking ? checkingTitle : checkTitle);
    setEnabled(!m_model.active() && !m_model.busy());
}

} // namespace brivane

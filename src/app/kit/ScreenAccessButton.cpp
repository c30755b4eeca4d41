/*
 * Ties a push button to the session model. A click starts the model's source check, and the
 * button's title and enabled state follow the model's check, active and busy signals. The model is
 * held through a QPointer, so once the model is gone the button stops updating and a click does
 * nothing.
 */
#include "app/kit/ScreenAccessButton.h"

#include "app/kit/PreparePageState.h"
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/session/SessionModel.h"

namespace brivane {

ScreenAccessButton::ScreenAccessButton(SessionModel *model, QWidget *parent)
    : QPushButton(parent)
    , m_model(model)
{
    WorkspaceButtonStyle {.primary = false, .labelWidth = std::nullopt}.apply(this);
    // The returned task is not awaited here; the check's progress reaches the button through
    // screenAccessCheckChanged, not through this task.
    connect(this, &QPushButton::clicked, this, [this] { runCheck(m_model); });
    if (m_model) {
        for (auto signal :
            {&SessionModel::screenAccessCheckChanged, &SessionModel::activeChanged, &SessionModel::busyChanged})
            connect(m_model, signal, this, &ScreenAccessButton::refresh);
    }
    refresh();
}

void ScreenAccessButton::refresh()
{
    if (!m_model)
        return;
    setText(PreparePageState::screenAccessTitle(m_model->screenAccessCheck()));
    setEnabled(PreparePageState::sessionControlsEnabled(m_model->active(), m_model->busy()));
}

// Static and given its own QPointer copy, so the coroutine reads no member of the button, which
// may be destroyed while it waits.
QCoro::Task<void> ScreenAccessButton::runCheck(QPointer<SessionModel> model)
{
    if (!model)
        co_return;
    auto checking = model->refreshSources();
    co_await std::move(checking);
}

} // namespace brivane

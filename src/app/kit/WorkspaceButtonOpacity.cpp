#include "app/kit/WorkspaceButtonOpacity.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsOpacityEffect>

namespace brivane {

void WorkspaceButtonOpacity::attach(QAbstractButton *button, Rule rule)
{
    // A style applied again replaces the earlier follower instead of stacking another.
    for (auto *old : button->findChildren<WorkspaceButtonOpacity *>(Qt::FindDirectChildrenOnly))
        delete old;
    auto *effect = new QGraphicsOpacityEffect(button);
    button->setGraphicsEffect(effect);
    new WorkspaceButtonOpacity(button, effect, std::move(rule));
}

WorkspaceButtonOpacity::WorkspaceButtonOpacity(QAbstractButton *button, QGraphicsOpacityEffect *effect, Rule rule)
    : QObject(button)
    , m_button(button)
    , m_effect(effect)
    , m_rule(std::move(rule))
{
    button->installEventFilter(this);
    connect(button, &QAbstractButton::pressed, this, &WorkspaceButtonOpacity::update);
    connect(button, &QAbstractButton::released, this, &WorkspaceButtonOpacity::update);
    update();
}

bool WorkspaceButtonOpacity::eventFilter(QObject *watched, QEvent *event)
{
    // The filter also sees the events the button sends while it is being destroyed, when it
    // is no longer a QAbstractButton: compare it as the QObject parent, never cast it.
    if (watched == parent() && event->type() == QEvent::EnabledChange)
        update();
    return false;
}

void WorkspaceButtonOpacity::update()
{
    if (m_effect)
        m_effect->setOpacity(m_rule(m_button->isEnabled(), m_button->isDown()));
}

} // namespace brivane

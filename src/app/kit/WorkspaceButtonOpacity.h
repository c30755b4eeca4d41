#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QGraphicsOpacityEffect;

namespace brivane {

// Draws a button of the workspace at the opacity its style gives its enabled and pressed
// state, and keeps it in step with that state. Owned by the button.
class WorkspaceButtonOpacity final : public QObject
{
    // Lets attach() find an earlier follower by its type, not every child of the button.
    Q_OBJECT

public:
    using Rule = std::function<double(bool enabled, bool pressed)>;

    // Replaces the button's graphics effect.
    static void attach(QAbstractButton *button, Rule rule);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WorkspaceButtonOpacity(QAbstractButton *button, QGraphicsOpacityEffect *effect, Rule rule);
    void update();

    // The button owns this object, so it outlives it.
    QAbstractButton *const m_button;
    QPointer<QGraphicsOpacityEffect> m_effect;
    Rule m_rule;
};

} // namespace brivane

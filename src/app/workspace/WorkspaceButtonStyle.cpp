#include "app/workspace/WorkspaceButtonStyle.h"

#include <QAbstractButton>
#include <QColor>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPointer>

namespace brivane {

namespace {

// The brand colour and the workspace palette's tint, fixed sRGB values.
const QColor jade(22, 139, 112);
const QColor tint(238, 245, 239);

QString rgba(const QColor &colour, double alpha = 1)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(alpha, 'f', 2));
}

// Keeps the opacity effect of one button in step with its enabled and pressed state.
class OpacityFollower final : public QObject
{
public:
    OpacityFollower(QAbstractButton *button, QGraphicsOpacityEffect *effect)
        : QObject(button)
        , m_button(button)
        , m_effect(effect)
    {
        button->installEventFilter(this);
        connect(button, &QAbstractButton::pressed, this, &OpacityFollower::update);
        connect(button, &QAbstractButton::released, this, &OpacityFollower::update);
        update();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter also sees the events the button sends while it is being destroyed, when
        // it is no longer a QAbstractButton: compare it as the QObject parent, never cast it.
        if (watched == parent() && event->type() == QEvent::EnabledChange)
            update();
        return false;
    }

private:
    void update()
    {
        if (m_effect)
            m_effect->setOpacity(WorkspaceButtonStyle::opacity(m_button->isEnabled(), m_button->isDown()));
    }

    // The button owns this object, so it outlives it.
    QAbstractButton *const m_button;
    QPointer<QGraphicsOpacityEffect> m_effect;
};

} // namespace

double WorkspaceButtonStyle::opacity(bool enabled, bool pressed)
{
    if (!enabled)
        return disabledOpacity;
    return pressed ? pressedOpacity : 1.0;
}

void WorkspaceButtonStyle::apply(QAbstractButton *button) const
{
    const QColor text = primary ? QColor(Qt::white) : jade;
    const QColor fill = primary ? jade : tint;
    const QString border = primary ? rgba(jade) : rgba(jade, 0.25);
    button->setStyleSheet(QStringLiteral("QAbstractButton { color: %1; background-color: %2; border: 1px solid %3; "
                                         "border-radius: %4px; padding: %5px %6px; font-size: 14px; "
                                         "font-weight: 600; }")
                              .arg(rgba(text), rgba(fill), border)
                              .arg(cornerRadius)
                              .arg(verticalPadding)
                              .arg(horizontalPadding));
    button->setMinimumHeight(minimumHeight);
    if (labelWidth) {
        const int width = *labelWidth + 2 * horizontalPadding + 2;
        button->setMinimumWidth(width);
        button->setMaximumWidth(width);
    }

    // Opacity of the whole button, as the style's states want it.
    auto *effect = new QGraphicsOpacityEffect(button);
    button->setGraphicsEffect(effect);
    new OpacityFollower(button, effect);
}

} // namespace brivane

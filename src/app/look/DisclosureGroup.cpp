/*
 * A titled group whose checkable tool button alone holds the open state; its toggled signal turns
 * the arrow, shows or hides the content and emits expandedChanged.
 */
#include "app/look/DisclosureGroup.h"

#include "app/look/LiteralMnemonic.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace brivane {

DisclosureGroup::DisclosureGroup(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_toggle(new QToolButton(this))
    , m_content(new QWidget(this))
    , m_contentLayout(new QVBoxLayout(m_content))
{
    // m_toggle already exists from the initialiser list, so the title can be set here.
    setTitle(title);
    m_toggle->setCheckable(true);
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    m_toggle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_content->setVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_toggle);
    layout->addWidget(m_content);
    // setExpanded goes through setChecked and so along this same path; setting the current state
    // again emits nothing.
    connect(m_toggle, &QToolButton::toggled, this, [this](bool on) {
        m_toggle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        m_content->setVisible(on);
        Q_EMIT expandedChanged(on);
    });
}

QString DisclosureGroup::title() const
{
    return m_title;
}

void DisclosureGroup::setTitle(const QString &title)
{
    m_title = title;
    // A button reads "&" as a mnemonic marker.
    m_toggle->setText(literalMnemonic(title));
}

bool DisclosureGroup::isExpanded() const
{
    return m_toggle->isChecked();
}

void DisclosureGroup::setExpanded(bool expanded)
{
    m_toggle->setChecked(expanded);
}

} // namespace brivane

/*
 * Builds a page heading from fixed type. An 11-point bold eyebrow, upper-cased and widely tracked,
 * sits above a 36-point bold title with tightened tracking. A 14-point muted subtitle follows when
 * one is given, all stacked 10 apart with no margins.
 */
#include "app/kit/WorkspaceHeading.h"

#include "app/kit/WorkspaceStyle.h"
#include "app/kit/WorkspaceText.h"

#include <QVBoxLayout>

namespace brivane {

WorkspaceHeading::WorkspaceHeading(
    const QString &eyebrow, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_eyebrow(
          new WorkspaceText(eyebrow.toUpper(), WorkspaceStyle::font(11, QFont::Bold, 1.7), WorkspaceStyle::ink(), this))
    , m_title(new WorkspaceText(title, WorkspaceStyle::font(36, QFont::Bold, -1.3), WorkspaceStyle::ink(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(m_eyebrow);
    layout->addWidget(m_title);
    // An empty subtitle creates no widget, so m_subtitle stays null and subtitle() returns
    // nullptr.
    if (!subtitle.isEmpty()) {
        m_subtitle = new WorkspaceText(subtitle, WorkspaceStyle::font(14), WorkspaceStyle::muted(), this);
        m_subtitle->setLineSpacing(4);
        layout->addWidget(m_subtitle);
    }
}

} // namespace brivane

/*
 * Lays a fixed list of card widgets out in a grid whose column count WorkspaceColumns derives from
 * the gallery's width. The constructor reparents the cards and arranges them once. resizeEvent
 * calls arrange again only when the count differs from m_columns, which arrange records.
 */
#include "app/kit/WorkspaceGallery.h"

#include "app/kit/WorkspaceColumns.h"

#include <QGridLayout>
#include <QResizeEvent>

namespace brivane {

WorkspaceGallery::WorkspaceGallery(QList<QWidget *> cards, QWidget *parent)
    : QWidget(parent)
    , m_cards(std::move(cards))
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(int(WorkspaceColumns::spacing));
    m_grid->setVerticalSpacing(int(WorkspaceColumns::spacing));
    // The cards become children of the gallery, so they are destroyed with it.
    for (QWidget *card : m_cards)
        card->setParent(this);
    arrange(WorkspaceColumns::count(width()));
}

void WorkspaceGallery::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int columns = WorkspaceColumns::count(width());
    // An unchanged count leaves the grid as it is, so resizes within one column count do not
    // rebuild it.
    if (columns != m_columns)
        arrange(columns);
}

void WorkspaceGallery::arrange(int columns)
{
    m_columns = columns;
    for (QWidget *card : m_cards)
        m_grid->removeWidget(card);
    // Stretch left on columns beyond the new count would otherwise keep taking width, so every
    // existing column is reset before the new ones get stretch.
    for (int i = 0; i < m_grid->columnCount(); ++i)
        m_grid->setColumnStretch(i, 0);
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i], int(i / columns), int(i % columns), Qt::AlignTop);
    for (int i = 0; i < columns; ++i)
        m_grid->setColumnStretch(i, 1);
}

} // namespace brivane

#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

namespace brivane {

// Cards in the workspace's adaptive columns, rearranged when the width changes.
class WorkspaceGallery final : public QWidget
{
public:
    explicit WorkspaceGallery(QList<QWidget *> cards, QWidget *parent = nullptr);

    [[nodiscard]] const QList<QWidget *> &cards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int columns);

    QList<QWidget *> m_cards;
    QGridLayout *m_grid;
    int m_columns = 0;
};

} // namespace brivane

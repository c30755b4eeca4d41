#pragma once

#include <QLayout>
#include <QList>

namespace brivane {

// A layout that places its items left to right and wraps them into rows, `spacing` apart
// in both directions (see WorkspaceFlowArrangement). An item wider than the layout is
// given the layout's width and sits alone on its row.
class WorkspaceFlow final : public QLayout
{
public:
    explicit WorkspaceFlow(double spacing, QWidget *parent = nullptr);
    ~WorkspaceFlow() override;

    [[nodiscard]] double flowSpacing() const { return m_spacing; }

    void addItem(QLayoutItem *item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    double m_spacing;
    QList<QLayoutItem *> m_items;
};

} // namespace brivane

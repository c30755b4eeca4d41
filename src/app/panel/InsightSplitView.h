#pragma once

#include "core/panel/ColumnWeights.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

namespace brivane {

// The panel's columns side by side: the width is divided by weights, a thin handle sits
// between neighbours, and dragging a handle resizes the two columns next to it. The
// conversation ("live") and quick-prompts ("quick") weights persist in the user defaults;
// the insights column takes what remains.
class InsightSplitView final : public QWidget
{
    Q_OBJECT

public:
    struct Column {
        QString key; // "live", "quick" or "insights"
        QWidget *view = nullptr;
    };

    static constexpr auto liveKey = "brivane.columns.live";
    static constexpr auto quickKey = "brivane.columns.quick";

    explicit InsightSplitView(QWidget *parent = nullptr);

    // The present columns in display order. The view takes the widgets as children; a widget
    // that is no longer listed is hidden, not deleted.
    void setColumns(const QList<Column> &columns);
    [[nodiscard]] QStringList keys() const;

    [[nodiscard]] ColumnWeights weights() const { return m_weights; }
    // The current column widths in points, in column order.
    [[nodiscard]] QList<double> columnWidths() const;
    // The handles between neighbouring columns, left to right.
    [[nodiscard]] QList<QWidget *> handles() const;

    // A drag of the handle after column `index` by `translation` points since it began;
    // `finished` ends the drag. Mouse dragging on a handle comes here too.
    void dragHandle(qsizetype index, double translation, bool finished = false);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutColumns();
    void store() const;

    QList<Column> m_columns;
    QList<QPointer<QWidget>> m_handles;
    ColumnWeights m_weights;
    std::optional<std::pair<double, double>> m_dragStart;
};

} // namespace brivane

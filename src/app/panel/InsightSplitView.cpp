/*
 * Lays out the panel's columns side by side, with a handle in each gap that resizes the two
 * columns on either side of it. setColumns installs the widgets and rebuilds one SplitHandle per
 * gap. Each handle forwards mouse moves and arrow keys to dragHandle. dragHandle turns the
 * translation since the drag began into a new weight for the left column and gives the right
 * column the rest of the pair's sum. It then writes the live and quick weights to QSettings and
 * lays out again. m_dragStart holds the pair's starting weights from the first call of a drag
 * until a finished call, so every move is measured from the same start.
 */
#include "app/panel/InsightSplitView.h"

#include "core/panel/ColumnSplit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>

#include <cmath>

namespace brivane {

namespace {

// Reads a double from the default QSettings; a missing key, or a value that does not convert to a
// number, gives `fallback`.
double storedWeight(const char *key, double fallback)
{
    bool ok = false;
    const double value = QSettings().value(QString::fromLatin1(key)).toDouble(&ok);
    return ok ? value : fallback;
}

// The drag handle between two columns.
class SplitHandle final : public QWidget
{
public:
    // The handle knows only its gap's index. setColumns deletes and recreates every handle, so an
    // index never refers to a column list other than the current one.
    SplitHandle(InsightSplitView *split, qsizetype index)
        : QWidget(split)
        , m_split(split)
        , m_index(index)
    {
        setCursor(Qt::SplitHCursor);
        setAccessibleName(QStringLiteral("Resize columns"));
        setFocusPolicy(Qt::TabFocus);
        setFixedWidth(int(ColumnSplit::handleWidth));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // A translucent black bar: alpha 64 of 255 while it has keyboard focus, 26 otherwise, so
        // tabbing to it shows.
        painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * (hasFocus() ? 0.25 : 0.10))));
    }

    // The arrow keys move the handle by a few points, like a short drag.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) {
            QWidget::keyPressEvent(event);
            return;
        }
        // Each key press is a complete drag of ±10 points. finished is true, so dragHandle takes
        // the start weights from the current ones and clears them again, and repeated presses add
        // up.
        const double step = event->key() == Qt::Key_Left ? -keyStep : keyStep;
        m_split->dragHandle(m_index, step, true);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // The press point is taken in global coordinates, which do not shift as the handle itself
        // moves during the drag. The zero-translation call captures the pair's starting weights.
        m_pressX = event->globalPosition().x();
        m_split->dragHandle(m_index, 0);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Acts only while the left button is held; the translation is the total distance since the
        // press, not the step since the last move.
        if (event->buttons() & Qt::LeftButton)
            m_split->dragHandle(m_index, event->globalPosition().x() - m_pressX);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release position commits the drag and clears the start weights.
        if (event->button() == Qt::LeftButton)
            m_split->dragHandle(m_index, event->globalPosition().x() - m_pressX, true);
    }

private:
    static constexpr double keyStep = 10;

    InsightSplitView *m_split;
    qsizetype m_index;
    double m_pressX = 0;
};

} // namespace

InsightSplitView::InsightSplitView(QWidget *parent)
    : QWidget(parent)
{
    // Only the live and quick weights are restored, each passed through its ColumnWeights reader,
    // with the default when nothing is stored.
    m_weights.live = ColumnWeights::readLive(storedWeight(liveKey, ColumnWeights::defaultLive));
    m_weights.quick = ColumnWeights::readQuick(storedWeight(quickKey, ColumnWeights::defaultQuick));
}

void InsightSplitView::setColumns(const QList<Column> &columns)
{
    // Widgets dropped from the new list are hidden but stay children of this view, so a later call
    // can show them again.
    for (const Column &old : std::as_const(m_columns)) {
        const bool kept
            = std::any_of(columns.begin(), columns.end(), [&](const Column &c) { return c.view == old.view; });
        if (!kept && old.view)
            old.view->hide();
    }
    m_columns = columns;
    for (const Column &column : std::as_const(m_columns)) {
        // A widget that is already a child is not reparented.
        if (column.view && column.view->parentWidget() != this)
            column.view->setParent(this);
        if (column.view)
            column.view->show();
    }
    // Handles are rebuilt rather than reused, because their count is one fewer than the columns
    // (none for zero or one column) and each carries its index; a handle that is already destroyed
    // gives a null pointer, and deleting it does nothing.
    for (const QPointer<QWidget> &handle : std::as_const(m_handles))
        delete handle.data();
    m_handles.clear();
    for (qsizetype i = 0; i + 1 < m_columns.size(); ++i) {
        auto *handle = new SplitHandle(this, i);
        handle->show();
        m_handles.append(handle);
    }
    // A drag in progress refers to the old pair of columns, so its starting weights are dropped.
    m_dragStart.reset();
    layoutColumns();
}

QStringList InsightSplitView::keys() const
{
    QStringList result;
    for (const Column &column : m_columns)
        result.append(column.key);
    return result;
}

QList<double> InsightSplitView::columnWidths() const
{
    return ColumnSplit::widths(keys(), m_weights, width());
}

QList<QWidget *> InsightSplitView::handles() const
{
    QList<QWidget *> result;
    for (const QPointer<QWidget> &handle : m_handles)
        result.append(handle.data());
    return result;
}

void InsightSplitView::dragHandle(qsizetype index, double translation, bool finished)
{
    // An index with no right neighbour is ignored.
    if (index < 0 || index + 1 >= m_columns.size())
        return;
    const QString left = m_columns[index].key;
    const QString right = m_columns[index + 1].key;
    // Only the first call of a drag captures the pair's weights. Later calls reuse them, so the
    // translation is applied to the start and not compounded.
    if (!m_dragStart)
        m_dragStart = std::pair {m_weights.weight(left), m_weights.weight(right)};
    const QStringList present = keys();
    const double available = ColumnSplit::availableWidth(width(), present.size());
    const double total = ColumnSplit::totalWeight(present, m_weights);
    const auto [l0, r0] = *m_dragStart;
    const double newLeft = ColumnSplit::draggedLeft(l0, r0, translation, available, total);
    // The right column gets the pair's starting sum minus the new left weight, so the sum of the
    // two is kept: start 0.3 and 0.4 with newLeft 0.35 gives right 0.35.
    m_weights.setPair(left, right, newLeft, l0 + r0 - newLeft);
    // The weights are written on every move, not only when the drag finishes.
    store();
    if (finished)
        m_dragStart.reset();
    layoutColumns();
}

void InsightSplitView::store() const
{
    QSettings settings;
    settings.setValue(QString::fromLatin1(liveKey), m_weights.live);
    settings.setValue(QString::fromLatin1(quickKey), m_weights.quick);
}

void InsightSplitView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutColumns();
}

void InsightSplitView::layoutColumns()
{
    const QList<double> widths = columnWidths();
    double x = 0;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const int left = int(std::lround(x));
        // Edges are rounded from the running fractional x, not width by width, so errors do not
        // accumulate. Two widths of 100.4 with no handle between give edges 0, 100 and 201.
        const int right = int(std::lround(x + widths[i]));
        if (m_columns[i].view)
            m_columns[i].view->setGeometry(left, 0, std::max(0, right - left), height());
        x += widths[i];
        // A handle follows every column but the last, and its width is added to x before the next
        // column starts.
        if (i < m_handles.size() && m_handles[i]) {
            m_handles[i]->setGeometry(int(std::lround(x)), 0, int(ColumnSplit::handleWidth), height());
            x += ColumnSplit::handleWidth;
        }
    }
}

} // namespace brivane

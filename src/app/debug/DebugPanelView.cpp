/*
 * Builds the debug window's content: a header with Clear and Close, the model line, a
 * Minimal/Detailed picker, history, count and summary captions, an empty-state note and a
 * scrolling list of entry rows. refresh() recomputes all of these from the session model on every
 * trace, history, settings or account signal and on a mode switch. refreshRows keeps one
 * DebugEntryView per visible entry id and reuses rows across refreshes, so their expanded state
 * survives. The view paints its own rounded glass and turns a left press into a window drag.
 */
#include "app/debug/DebugPanelView.h"

#include "app/account/CloudAccount.h"
#include "app/debug/DebugEntryView.h"
#include "app/debug/DebugTraceText.h"
#include "app/look/InterviewGlass.h"
#include "app/look/SymbolIcon.h"
#include "app/session/SessionModel.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

namespace brivane {

namespace {

// Captions wrap and use plain text in the dimmer ink; size is in points, 10 unless the caller
// passes another, as the empty note does with 12.
QLabel *captionLabel(QWidget *parent, double size = 10)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(size);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
    label->setPalette(palette);
    return label;
}

} // namespace

DebugPanelView::DebugPanelView(SessionModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setMinimumSize(340, 300);
    QPalette ink = palette();
    ink.setColor(QPalette::WindowText, InterviewGlass::ink());
    ink.setColor(QPalette::ButtonText, InterviewGlass::ink());
    setPalette(ink);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    layout->addLayout(buildHeader());

    m_modelLine = captionLabel(this);
    layout->addWidget(m_modelLine);

    layout->addWidget(buildDetailPicker());

    m_history = captionLabel(this);
    m_count = captionLabel(this);
    m_summary = captionLabel(this);
    layout->addWidget(m_history);
    layout->addWidget(m_count);
    layout->addWidget(m_summary);

    layout->addWidget(InterviewGlass::divider(this));

    m_empty = captionLabel(this, 12);
    m_empty->setContentsMargins(0, 6, 0, 6);
    layout->addWidget(m_empty);

    buildRowList();
    layout->addWidget(m_scroll, 1);

    // Clear and Close only change the model; this view follows through the model signals connected
    // below.
    connect(m_clear, &QPushButton::clicked, this, [this] { m_model.clearDebugView(); });
    connect(m_close, &QPushButton::clicked, this, [this] { m_model.setDebugEnabled(false); });
    // Only the Detailed button is connected: the exclusive group unchecks it when Minimal is
    // pressed, and its toggled(false) switches back to Minimal.
    connect(m_detailedButton, &QPushButton::toggled, this, &DebugPanelView::setDetailed);

    connect(&m_model, &SessionModel::debugTraceChanged, this, &DebugPanelView::refresh);
    connect(&m_model, &SessionModel::debugHistoryLoadingChanged, this, &DebugPanelView::refresh);
    connect(&m_model, &SessionModel::debugHistoryStatusChanged, this, &DebugPanelView::refresh);
    connect(&m_model, &SessionModel::settingsChanged, this, &DebugPanelView::refresh);
    connect(&m_model.account(), &CloudAccount::replicaChanged, this, &DebugPanelView::refresh);
    refresh();
}

QHBoxLayout *DebugPanelView::buildHeader()
{
    auto *header = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Debug mode"), this);
    heading->setTextFormat(Qt::PlainText);
    QFont headline = heading->font();
    headline.setPointSizeF(13);
    headline.setWeight(QFont::DemiBold);
    heading->setFont(headline);
    m_clear = new QPushButton(QStringLiteral("Clear view"), this);
    m_clear->setToolTip(QStringLiteral("Clears this view only. Reopening Debug reloads retained session diagnostics."));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    auto *symbol = new QLabel(this);
    symbol->setPixmap(tintedSymbol(QStringLiteral("ladybug"), 15, InterviewGlass::ink()));
    header->addWidget(symbol);
    header->addWidget(heading);
    header->addStretch(1);
    header->addWidget(m_clear);
    header->addWidget(m_close);
    return header;
}

QWidget *DebugPanelView::buildDetailPicker()
{
    // The two-segment "Debug detail" picker.
    auto *picker = new QWidget(this);
    picker->setAccessibleName(QStringLiteral("Debug detail"));
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_minimal = new QPushButton(QStringLiteral("Minimal"), picker);
    m_detailedButton = new QPushButton(QStringLiteral("Detailed"), picker);
    auto *group = new QButtonGroup(picker);
    for (QPushButton *button : {m_minimal, m_detailedButton}) {
        button->setCheckable(true);
        group->addButton(button);
        segments->addWidget(button);
    }
    // Exclusive, so pressing one segment unchecks the other; Minimal starts checked.
    group->setExclusive(true);
    m_minimal->setChecked(true);
    return picker;
}

void DebugPanelView::buildRowList()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *rows = new QWidget(m_scroll);
    rows->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 5, 0);
    m_rowsLayout->setSpacing(8);
    // The trailing stretch keeps rows packed at the top; refreshRows inserts rows by index, ahead
    // of it.
    m_rowsLayout->addStretch(1);
    m_scroll->setWidget(rows);
    // The scroll area fills its widget by default; the rows sit on the glass.
    rows->setAutoFillBackground(false);
}

QAbstractButton *DebugPanelView::minimalButton() const
{
    return m_minimal;
}

QAbstractButton *DebugPanelView::detailedButton() const
{
    return m_detailedButton;
}

void DebugPanelView::setDetailed(bool detailed)
{
    // The guard also ends the loop that setChecked below starts by re-emitting toggled into this
    // method.
    if (detailed == m_detailed)
        return;
    m_detailed = detailed;
    (detailed ? m_detailedButton : m_minimal)->setChecked(true);
    refresh();
}

QList<DebugEntryView *> DebugPanelView::rows() const
{
    QList<DebugEntryView *> shown;
    // Rows come back in the order of the last refresh, skipping any whose widget has since been
    // deleted.
    for (const QUuid &id : m_order) {
        if (DebugEntryView *row = m_rows.value(id))
            shown.append(row);
    }
    return shown;
}

void DebugPanelView::refresh()
{
    const DebugTraceStore &trace = m_model.debugTrace();
    // The count and empty-state captions use this mode-filtered list, while the request summary
    // below is built from every stored entry.
    const QList<DebugTraceEntry> visible = DebugTraceText::visibleEntries(trace, m_detailed);

    m_modelLine->setText(DebugTraceText::modelLine(m_model.account().replica().modelPreferences));
    m_history->setText(m_model.debugHistoryStatus());
    m_count->setText(DebugTraceText::countLine(trace, m_detailed, visible.size()));
    const QString summary = DebugTraceText::requestSummary(trace.entries());
    m_summary->setText(summary);
    m_summary->setVisible(!summary.isEmpty());
    m_empty->setText(DebugTraceText::emptyText(m_model.debugHistoryLoading(), m_detailed));
    // The empty note shows only when the mode leaves no entries; its text also depends on whether
    // history is still loading.
    m_empty->setVisible(visible.isEmpty());
    refreshRows(visible);
    update();
}

void DebugPanelView::refreshRows(const QList<DebugTraceEntry> &visible)
{
    const Settings &settings = m_model.settings();

    QHash<QUuid, QPointer<DebugEntryView>> kept;
    QList<QUuid> order;
    for (const DebugTraceEntry &entry : visible) {
        // take removes each reused row from m_rows, so whatever remains after the loop belongs to
        // entries no longer visible.
        QPointer<DebugEntryView> row = m_rows.take(entry.id);
        if (row) {
            // A reused row keeps its expanded state; update only reapplies the entry, the mode and
            // the text settings.
            row->update(entry, m_detailed, settings.fontSize, settings.textBackgroundOpacity());
        } else {
            row = new DebugEntryView(
                entry, m_detailed, settings.fontSize, settings.textBackgroundOpacity(), m_scroll->widget());
        }
        kept.insert(entry.id, row);
        order.append(entry.id);
    }
    for (const QPointer<DebugEntryView> &gone : std::as_const(m_rows))
        delete gone.data();
    m_rows = kept;
    m_order = order;
    // Lay the rows out in store order, before the closing stretch.
    for (int index = 0; index < order.size(); ++index) {
        DebugEntryView *row = m_rows.value(order.at(index));
        // Only rows out of place move: with rows A, B and a new C first, C is inserted at 0, after
        // which A and B already sit at 1 and 2.
        if (m_rowsLayout->indexOf(row) != index) {
            m_rowsLayout->removeWidget(row);
            m_rowsLayout->insertWidget(index, row);
        }
        row->show();
    }
}

void DebugPanelView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    const Settings &settings = m_model.settings();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by half a pixel so the 1-pixel outline falls on whole pixels inside the widget rather
    // than being clipped at its edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(bounds, InterviewGlass::cornerRadius, InterviewGlass::cornerRadius);
    QColor background = InterviewGlass::color(settings.overlayColor());
    // The glass takes the overlay colour at the user's opacity, clamped to 0..1 so an out-of-range
    // setting still gives a valid alpha.
    background.setAlphaF(float(std::clamp(settings.opacity, 0.0, 1.0)));
    painter.fillPath(shape, background);
    QColor outline = InterviewGlass::secondaryInk();
    outline.setAlphaF(0.25f);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(shape);
}

void DebugPanelView::mousePressEvent(QMouseEvent *event)
{
    // A left press that no child takes starts a window-system move of the whole window; without a
    // window handle, or if the system refuses, the press goes on to QWidget.
    if (event->button() == Qt::LeftButton && window()->windowHandle() != nullptr
        && window()->windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace brivane

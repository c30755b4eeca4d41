/*
 * Shows review events as a custom-painted column of collapsible entries: title rows are drawn
 * directly, and opening an entry creates a label and a read-only EventBody as child widgets
 * beneath its title. Row positions live in caches that ensureLayout rebuilds lazily for the
 * current width; invalidate drops them after any change, places open children again and asks for
 * new geometry. Mouse, keyboard and focus handling share the hovered, pressed and current rows.
 */
#include "app/review/EvidenceEntryList.h"

#include "app/kit/WorkspaceStyle.h"
#include "app/look/ResizedFont.h"
#include "core/model/TimeLabel.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyleOptionFocusRect>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace brivane {

namespace {

constexpr int padding = 4; // around a title row's text
constexpr int arrowSize = 16;
// Where titles and open content start: 4 + 16 + 6 = 26 pixels, leaving room for the padded arrow.
constexpr int textLeft = padding + arrowSize + 6;
constexpr int entrySpacing = 12; // between entries, as between the rows of the column
constexpr int contentPadding = 8; // around what an open entry shows
constexpr int contentSpacing = 8;

// The body of an open entry: read-only, selectable, wrapped and as tall as its text, so it
// has nothing to scroll; the wheel goes on to the page (and never zooms the text).
class EventBody final : public QTextEdit
{
public:
    explicit EventBody(const QString &body, QWidget *parent)
        : QTextEdit(parent)
    {
        setReadOnly(true);
        setAcceptRichText(false);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
        setAccessibleName(QStringLiteral("Event body"));
        // The monospaced system font at 12, in the pixels the workspace sizes its fonts in.
        setFont(WorkspaceStyle::monospaced(12));
        document()->setDocumentMargin(0);
        setPlainText(body);
    }

    // The height of the whole text at `width`.
    [[nodiscard]] int heightAt(int width) const
    {
        QTextDocument *doc = document();
        const qreal kept = doc->textWidth();
        // At the width the document already has, its current layout answers without another layout
        // pass.
        if (kept == width)
            return int(std::ceil(doc->size().height()));
        // Measured at another width and put back, without telling the view.
        const QSignalBlocker quiet(doc->documentLayout());
        doc->setTextWidth(width);
        const int height = int(std::ceil(doc->size().height()));
        doc->setTextWidth(kept);
        return height;
    }

protected:
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};

// A title too long for one line, broken where a label would break it.
QTextLayout *wrappedTitle(QTextLayout &layout, int width)
{
    // Lines are stacked at the given width with no left offset; callers read the bounding rect for
    // the height or draw it at the row's text origin.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return &layout;
}

} // namespace

EvidenceEntryList::EvidenceEntryList(QWidget *parent)
    : QWidget(parent)
{
    // Height-for-width lets layouts ask heightForWidth; strong focus serves the keyboard handling;
    // mouse tracking gives hover without a pressed button.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Recorded events"));
}

EvidenceEntryList::~EvidenceEntryList() = default;

void EvidenceEntryList::append(const QList<ReviewEvent> &events)
{
    // An empty batch returns without a relayout. Titles read time, kind and title separated by
    // middle dots.
    if (events.isEmpty())
        return;
    m_entries.reserve(m_entries.size() + size_t(events.size()));
    for (const ReviewEvent &event : events) {
        Entry entry;
        entry.title = timeLabel(event.time) + QStringLiteral(" \u00b7 ") + event.kind + QStringLiteral(" \u00b7 ")
            + event.title;
        entry.id = event.id;
        entry.body = event.body;
        m_entries.push_back(std::move(entry));
    }
    invalidate();
}

QString EvidenceEntryList::title(qsizetype row) const
{
    return row >= 0 && row < count() ? m_entries[size_t(row)].title : QString();
}

bool EvidenceEntryList::isOpen(qsizetype row) const
{
    return m_open.contains(row);
}

void EvidenceEntryList::setOpen(qsizetype row, bool open)
{
    // Out-of-range rows and a state already held do nothing.
    if (row < 0 || row >= count() || open == isOpen(row))
        return;
    Entry &entry = m_entries[size_t(row)];
    if (open) {
        // Opening creates the label and body as children of the list; closing deletes them and
        // clears the pointers, so a null label marks a closed entry in contentHeight.
        entry.label = new QLabel(QStringLiteral("Event ") + entry.id, this);
        entry.label->setTextFormat(Qt::PlainText);
        entry.label->setWordWrap(true);
        entry.label->setFont(resizedFont(font(), -2));
        entry.text = new EventBody(entry.body, this);
        m_open.insert(row);
    } else {
        delete entry.label;
        delete entry.text;
        entry.label = nullptr;
        entry.text = nullptr;
        m_open.erase(row);
    }
    // The layout is redone before the children are shown, so they appear already placed.
    invalidate();
    if (open) {
        entry.label->show();
        entry.text->show();
    }
    // Refreshes the current row's accessible description to the new expanded or collapsed state.
    if (row == m_current)
        setCurrent(row);
}

QRect EvidenceEntryList::titleRect(qsizetype row) const
{
    // An out-of-range row, including -1 for none, gives an empty rectangle, so update() calls on
    // it repaint nothing.
    if (row < 0 || row >= count())
        return {};
    ensureLayout();
    return {0, m_tops[size_t(row)], width(), m_titleHeights[size_t(row)]};
}

QLabel *EvidenceEntryList::eventLabel(qsizetype row) const
{
    return row >= 0 && row < count() ? m_entries[size_t(row)].label : nullptr;
}

QTextEdit *EvidenceEntryList::bodyText(qsizetype row) const
{
    return row >= 0 && row < count() ? m_entries[size_t(row)].text : nullptr;
}

int EvidenceEntryList::titleHeight(const Entry &entry, int width) const
{
    // titleAdvance is cached in the entry; -1 means unmeasured, and a font change resets it.
    const QFontMetrics metrics = fontMetrics();
    if (entry.titleAdvance < 0)
        entry.titleAdvance = metrics.horizontalAdvance(entry.title);
    // Room for text is the width minus textLeft and the right padding. At width 300 that is 300 -
    // 26 - 4 = 270: a 250-pixel title takes one line of font height plus 8, while a wider one is
    // wrapped and measured.
    const int room = std::max(1, width - textLeft - padding);
    if (entry.titleAdvance <= room)
        return metrics.height() + 2 * padding;
    QTextLayout layout(entry.title, font());
    return int(std::ceil(wrappedTitle(layout, room)->boundingRect().height())) + 2 * padding;
}

int EvidenceEntryList::contentHeight(const Entry &entry, int width) const
{
    // A closed entry has no label and adds no height.
    if (entry.label == nullptr)
        return 0;
    // Open content uses contentPadding on the right, so its room differs from the title's: at
    // width 300 it is 266.
    const int room = std::max(1, width - textLeft - contentPadding);
    return contentPadding + entry.label->heightForWidth(room) + contentSpacing
        + static_cast<const EventBody *>(entry.text)->heightAt(room) + contentPadding;
}

// The same sum ensureLayout makes, without touching its cache, for widths other than the current
// one; three entries add two spacings, 24 pixels.
int EvidenceEntryList::totalHeight(int width) const
{
    int height = 0;
    for (const Entry &entry : m_entries)
        height += titleHeight(entry, width) + contentHeight(entry, width);
    if (!m_entries.empty())
        height += entrySpacing * int(m_entries.size() - 1);
    return height;
}

void EvidenceEntryList::ensureLayout() const
{
    const int width = this->width();
    // Rebuilt only after invalidate or a width change; the const method fills mutable caches.
    if (m_layoutValid && width == m_layoutWidth)
        return;
    m_tops.resize(m_entries.size());
    m_titleHeights.resize(m_entries.size());
    int y = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (i > 0)
            y += entrySpacing;
        m_tops[i] = y;
        m_titleHeights[i] = titleHeight(m_entries[i], width);
        y += m_titleHeights[i] + contentHeight(m_entries[i], width);
    }
    m_height = y;
    m_layoutWidth = width;
    m_layoutValid = true;
}

void EvidenceEntryList::invalidate()
{
    m_layoutValid = false;
    m_hintWidth = -1;
    placeOpenEntries();
    updateGeometry();
    update();
}

void EvidenceEntryList::placeOpenEntries()
{
    ensureLayout();
    // Same room as contentHeight, so children get exactly the height that was laid out for them.
    const int room = std::max(1, width() - textLeft - contentPadding);
    for (const qsizetype row : m_open) {
        const Entry &entry = m_entries[size_t(row)];
        int y = m_tops[size_t(row)] + m_titleHeights[size_t(row)] + contentPadding;
        const int labelHeight = entry.label->heightForWidth(room);
        entry.label->setGeometry(textLeft, y, room, labelHeight);
        y += labelHeight + contentSpacing;
        entry.text->setGeometry(textLeft, y, room, static_cast<const EventBody *>(entry.text)->heightAt(room));
    }
}

int EvidenceEntryList::heightForWidth(int width) const
{
    // At the widget's own width the layout cache answers; any other width uses a one-width cache
    // of totalHeight, which invalidate clears.
    if (width == this->width()) {
        ensureLayout();
        return m_height;
    }
    if (width != m_hintWidth) {
        m_hintHeight = totalHeight(width);
        m_hintWidth = width;
    }
    return m_hintHeight;
}

QSize EvidenceEntryList::sizeHint() const
{
    const int width = std::max(this->width(), textLeft + fontMetrics().averageCharWidth() * 40);
    return {width, heightForWidth(width)};
}

QSize EvidenceEntryList::minimumSizeHint() const
{
    return {textLeft + fontMetrics().averageCharWidth() * 10, 0};
}

void EvidenceEntryList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A font change makes every cached title width stale and resizes open labels' fonts to follow
    // the list's new font.
    if (event->type() == QEvent::FontChange) {
        for (Entry &entry : m_entries) {
            entry.titleAdvance = -1;
            if (entry.label != nullptr)
                entry.label->setFont(resizedFont(font(), -2));
        }
        invalidate();
    }
}

void EvidenceEntryList::paintEvent(QPaintEvent *event)
{
    if (m_entries.empty())
        return;
    ensureLayout();
    QPainter painter(this);
    const QRect area = event->rect();
    // upper_bound finds the first entry starting below the area's top, and the one before it may
    // still reach into the area. With tops 0, 40 and 90 and an area top of 50, the entry at 40 is
    // painted first.
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), area.top());
    const size_t first = after == m_tops.cbegin() ? 0 : size_t(after - m_tops.cbegin() - 1);
    const QFontMetrics metrics = fontMetrics();
    for (size_t i = first; i < m_entries.size() && m_tops[i] <= area.bottom(); ++i) {
        const qsizetype row = qsizetype(i);
        const QRect rect(0, m_tops[i], width(), m_titleHeights[i]);
        if (row == m_hovered) {
            QColor hover = palette().color(QPalette::Highlight);
            hover.setAlphaF(0.08);
            painter.fillRect(rect, hover);
        }
        QStyleOption arrow;
        arrow.initFrom(this);
        // The arrow is centred on the first text line, not the whole row, so it stays at the top
        // of a wrapped title.
        arrow.rect = QRect(padding, rect.top() + padding + (metrics.height() - arrowSize) / 2, arrowSize, arrowSize);
        style()->drawPrimitive(
            isOpen(row) ? QStyle::PE_IndicatorArrowDown : QStyle::PE_IndicatorArrowRight, &arrow, &painter, this);
        painter.setPen(palette().color(QPalette::WindowText));
        const Entry &entry = m_entries[i];
        const int room = std::max(1, width() - textLeft - padding);
        if (entry.titleAdvance <= room) {
            painter.drawText(QRect(textLeft, rect.top() + padding, room, metrics.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, entry.title);
        } else {
            QTextLayout layout(entry.title, font());
            wrappedTitle(layout, room)->draw(&painter, QPointF(textLeft, rect.top() + padding));
        }
        if (row == m_current && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = rect.adjusted(1, 1, -1, -1);
            focus.backgroundColor = palette().color(QPalette::Window);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void EvidenceEntryList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // ensureLayout inside sees the new width and rebuilds before the children are moved.
    placeOpenEntries();
}

qsizetype EvidenceEntryList::rowAt(QPoint point) const
{
    // Points outside the widget, in the gaps between entries or on open content give -1. With tops
    // 0 and 40 and a first title 30 high, y 35 lands on entry 0 but past its title.
    if (m_entries.empty() || !rect().contains(point))
        return -1;
    ensureLayout();
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), point.y());
    if (after == m_tops.cbegin())
        return -1;
    const size_t row = size_t(after - m_tops.cbegin() - 1);
    return point.y() < m_tops[row] + m_titleHeights[row] ? qsizetype(row) : -1;
}

void EvidenceEntryList::mouseMoveEvent(QMouseEvent *event)
{
    const qsizetype row = rowAt(event->position().toPoint());
    // Both the old and the new hovered rows are repainted; titleRect(-1) is empty, so leaving
    // every row repaints only the old one.
    if (row != m_hovered) {
        update(titleRect(m_hovered));
        m_hovered = row;
        update(titleRect(m_hovered));
    }
    QWidget::mouseMoveEvent(event);
}

void EvidenceEntryList::leaveEvent(QEvent *event)
{
    update(titleRect(m_hovered));
    m_hovered = -1;
    QWidget::leaveEvent(event);
}

void EvidenceEntryList::mousePressEvent(QMouseEvent *event)
{
    // Only a left press on a title row is taken, and anything else goes to the base class; the row
    // becomes current on press and toggles on release.
    m_pressed = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    if (m_pressed < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    setCurrent(m_pressed);
}

void EvidenceEntryList::mouseReleaseEvent(QMouseEvent *event)
{
    // m_pressed is cleared on every release; the entry toggles only if released over the same
    // title it was pressed on.
    const qsizetype pressed = std::exchange(m_pressed, -1);
    if (event->button() != Qt::LeftButton || pressed < 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (rowAt(event->position().toPoint()) == pressed)
        setOpen(pressed, !isOpen(pressed));
}

void EvidenceEntryList::keyPressEvent(QKeyEvent *event)
{
    if (m_entries.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const qsizetype last = count() - 1;
    // A current row of -1 is clamped to 0, so Up and Down with nothing current both select the
    // first row.
    const qsizetype row = std::clamp<qsizetype>(m_current, 0, last);
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrent(std::max<qsizetype>(row - 1, 0));
        break;
    case Qt::Key_Down:
        setCurrent(m_current < 0 ? 0 : std::min(row + 1, last));
        break;
    case Qt::Key_Home:
        setCurrent(0);
        break;
    case Qt::Key_End:
        setCurrent(last);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        setCurrent(row);
        setOpen(row, !isOpen(row));
        break;
    case Qt::Key_Right:
        setCurrent(row);
        setOpen(row, true);
        break;
    case Qt::Key_Left:
        setCurrent(row);
        setOpen(row, false);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    showCurrent();
}

void EvidenceEntryList::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Focus with no current row picks the first entry, so keys have a row to act on.
    if (m_current < 0 && !m_entries.empty())
        setCurrent(0);
    update(titleRect(m_current));
}

void EvidenceEntryList::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update(titleRect(m_current));
}

void EvidenceEntryList::setCurrent(qsizetype row)
{
    update(titleRect(m_current));
    m_current = row;
    update(titleRect(m_current));
    // For row -1 the title is empty and the row counts as collapsed.
    setAccessibleDescription(title(row) + (isOpen(row) ? QStringLiteral(", expanded") : QStringLiteral(", collapsed")));
}

// Scrolls the page that holds the list so the current title row is in view.
void EvidenceEntryList::showCurrent()
{
    const QRect row = titleRect(m_current);
    if (row.isEmpty())
        return;
    // Walks up to the first QScrollArea whose content widget contains this list; scroll areas
    // further up are not used.
    for (QWidget *up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (area == nullptr || area->widget() == nullptr || !area->widget()->isAncestorOf(this))
            continue;
        const QPoint centre = mapTo(area->widget(), row.center());
        // The row centre is mapped into the content widget, and a vertical margin of half the row
        // plus one entry gap keeps the whole title and a gap in view.
        area->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + entrySpacing);
        return;
    }
}

} // namespace brivane

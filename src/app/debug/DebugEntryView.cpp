/*
 * Builds and maintains one collapsible trace row. The header has a toggle, title, time and status.
 * The toggle's toggled signal drives setExpanded, which keeps the arrow and the content area in
 * step. refreshContent decides for the current mode which detail and payload children exist, and
 * update() re-runs it only while the row is open. The QPointer members become null when those
 * children are deleted, which is how the code tells whether a child still has to be built. The row
 * paints its own faint rounded card.
 */
#include "app/debug/DebugEntryView.h"

#include "app/debug/DebugPayloadView.h"
#include "app/debug/DebugTraceText.h"
#include "app/look/InterviewGlass.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace brivane {

namespace {

constexpr double rowFontSize = 11;
constexpr double cornerRadius = 8;

// Plain text format keeps entry contents from being read as rich text; secondary selects the
// dimmer ink used for times, status and notes.
QLabel *plainLabel(QWidget *parent, bool secondary)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(rowFontSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondary ? InterviewGlass::secondaryInk() : InterviewGlass::ink());
    label->setPalette(palette);
    return label;
}

// Converted to local time first, so an entry time shows on the viewer's clock, to the second.
QString timeOfDay(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

DebugEntryView::DebugEntryView(
    const DebugTraceEntry &entry, bool detailed, double fontSize, double backing, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_detailed(detailed)
    , m_fontSize(fontSize)
    , m_backing(backing)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(4);
    m_toggle = new QToolButton(this);
    m_toggle->setArrowType(Qt::RightArrow);
    m_toggle->setAutoRaise(true);
    m_toggle->setCheckable(true);
    m_toggle->setAccessibleName(QStringLiteral("Show record"));
    header->addWidget(m_toggle, 0, Qt::AlignTop);

    auto *label = new QVBoxLayout;
    label->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    m_title = plainLabel(this, false);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    m_time = plainLabel(this, true);
    QFont timeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    timeFont.setPointSizeF(rowFontSize);
    m_time->setFont(timeFont);
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_time, 0, Qt::AlignTop);
    label->addLayout(titleRow);
    m_status = plainLabel(this, true);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->addWidget(m_status);
    header->addLayout(label, 1);
    layout->addLayout(header);

    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 8, 0, 0);
    m_contentLayout->setSpacing(10);
    m_content->hide();
    layout->addWidget(m_content);

    connect(m_toggle, &QToolButton::toggled, this, &DebugEntryView::setExpanded);
    refreshLabel();
}

void DebugEntryView::update(const DebugTraceEntry &entry, bool detailed, double fontSize, double backing)
{
    // Nothing changed: returning early leaves the labels and open payload views untouched.
    if (entry == m_entry && detailed == m_detailed && fontSize == m_fontSize && backing == m_backing)
        return;
    m_entry = entry;
    m_detailed = detailed;
    m_fontSize = fontSize;
    m_backing = backing;
    refreshLabel();
    // A collapsed row has no content to refresh; the new entry is shown when the row is next
    // opened, through setExpanded.
    if (m_expanded)
        refreshContent();
}

void DebugEntryView::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    // m_expanded is set before setChecked, so a toggled signal emitted from here re-enters this
    // method and stops at the guard above.
    m_expanded = expanded;
    m_toggle->setChecked(expanded);
    m_toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    if (expanded) {
        refreshContent();
        m_content->show();
    } else {
        m_content->hide();
        // Closed rows keep no payload views.
        for (QWidget *widget : {static_cast<QWidget *>(m_detail), static_cast<QWidget *>(m_request),
                 static_cast<QWidget *>(m_response), static_cast<QWidget *>(m_waiting)}) {
            // Deleting a null QPointer's pointer does nothing, and each deleted widget's QPointer
            // becomes null, so the next expand builds fresh views.
            delete widget;
        }
    }
}

void DebugEntryView::refreshLabel()
{
    m_title->setText(DebugTraceText::title(m_entry, m_detailed));
    m_time->setText(timeOfDay(m_entry.time));
    m_status->setText(DebugTraceText::statusLine(m_entry));
    // The status text is set in both modes but shown only in Detailed.
    m_status->setVisible(m_detailed);
}

void DebugEntryView::refreshContent()
{
    // Detail text: Detailed only.
    if (m_detailed) {
        if (!m_detail) {
            m_detail = plainLabel(m_content, false);
            m_detail->setFont([] {
                QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
                font.setPointSizeF(rowFontSize);
                return font;
            }());
            m_detail->setWordWrap(true);
            m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            m_contentLayout->insertWidget(0, m_detail);
        }
        m_detail->setText(m_entry.detail);
    } else {
        // Leaving Detailed deletes the label; its null QPointer then places a newly built request
        // view at the top.
        delete m_detail;
    }

    // The request: the exact body in Detailed, the prompt sent in Minimal.
    if (m_entry.request) {
        const QString title = m_detailed ? QStringLiteral("Actual request body") : QStringLiteral("Prompt sent");
        if (!m_request) {
            m_request = new DebugPayloadView(title, *m_entry.request, !m_detailed, m_fontSize, m_backing, m_content);
            m_contentLayout->insertWidget(m_detail ? 1 : 0, m_request);
        } else {
            m_request->titleLabel()->setText(title);
            // An existing view is updated in place, its title included, because switching mode
            // changes the heading between "Actual request body" and "Prompt sent".
            m_request->update(*m_entry.request, !m_detailed, m_fontSize, m_backing);
        }
    } else {
        delete m_request;
    }

    // The response, or a note that it has not come: Detailed only.
    const bool showResponse = m_detailed && m_entry.response;
    // The waiting note is for a Detailed entry with a request but no response yet; an entry with
    // neither gets nothing here.
    const bool showWaiting = m_detailed && !m_entry.response && m_entry.request;
    if (showResponse) {
        if (!m_response) {
            m_response = new DebugPayloadView(QStringLiteral("Raw model response / error"), *m_entry.response, false,
                m_fontSize, m_backing, m_content);
            // Response and waiting note are appended after the request; showResponse and
            // showWaiting exclude each other, so a refresh keeps at most one of them.
            m_contentLayout->addWidget(m_response);
        } else {
            m_response->update(*m_entry.response, false, m_fontSize, m_backing);
        }
    } else {
        delete m_response;
    }
    if (showWaiting) {
        if (!m_waiting) {
            m_waiting = plainLabel(m_content, true);
            m_waiting->setText(QStringLiteral("Waiting for response…"));
            m_contentLayout->addWidget(m_waiting);
        }
    } else {
        delete m_waiting;
    }
}

void DebugEntryView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    // The card is the palette's text colour at 4% alpha, so its tint follows the ink.
    fill.setAlphaF(0.04f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
}

} // namespace brivane

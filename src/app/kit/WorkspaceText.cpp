/*
 * Draws plain text that wraps to its width. lines() alone decides the wrapped and possibly cut
 * lines. heightForWidth counts them, sizeHint asks for the height at the natural width, and
 * paintEvent draws them row by row, so size and drawing agree. Setters that can change line breaks
 * call changed() to redo geometry and repaint; colour and centring only repaint.
 */
#include "app/kit/WorkspaceText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace brivane {

WorkspaceText::WorkspaceText(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_colour(colour)
{
    setFont(font);
    // A preferred width with a minimum height and height-for-width lets layouts choose any width
    // and then grow the height to fit the wrapped lines.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void WorkspaceText::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    changed();
}

void WorkspaceText::setColour(const QColor &colour)
{
    m_colour = colour;
    update();
}

void WorkspaceText::setLineSpacing(int spacing)
{
    m_lineSpacing = spacing;
    changed();
}

void WorkspaceText::setMaximumLines(int lines)
{
    m_maximumLines = lines;
    changed();
}

void WorkspaceText::setCentred(bool centred)
{
    m_centred = centred;
    update();
}

void WorkspaceText::setMaximumTextWidth(int width)
{
    m_maximumTextWidth = width;
    changed();
}

void WorkspaceText::changed()
{
    // updateGeometry makes layouts ask for the size again, since the height for a width may have
    // changed.
    updateGeometry();
    update();
}

QStringList WorkspaceText::lines(int width) const
{
    // The width is capped by setMaximumTextWidth before wrapping; the default QWIDGETSIZE_MAX
    // leaves it unchanged.
    width = std::min(width, m_maximumTextWidth);
    QStringList result;
    // Empty text has no lines at all, so heightForWidth gives 0 and nothing is painted.
    if (m_text.isEmpty())
        return result;
    const QFontMetrics metrics(font());
    // Each newline starts a paragraph that is wrapped on its own.
    const QStringList paragraphs = m_text.split(u'\n');
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString &paragraph = paragraphs[p];
        QTextLayout layout(paragraph, font());
        QTextOption option;
        // Words longer than the width are broken anywhere rather than running past it.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<std::pair<int, int>> ranges;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A width of 0 or less is laid out as 1 pixel so the layout still produces lines.
            line.setLineWidth(std::max(1, width));
            ranges.append({line.textStart(), line.textLength()});
        }
        layout.endLayout();
        // An empty paragraph, for example between two newlines, still yields one empty line, so
        // blank lines keep their height.
        if (ranges.isEmpty())
            ranges.append({0, 0});
        for (const auto &[start, length] : ranges) {
            // With m_maximumLines 3, this fires once two lines are in result, and the third line
            // takes all the remaining text.
            if (m_maximumLines > 0 && result.size() == m_maximumLines - 1) {
                // The last line allowed: the rest of the text on one line, cut with an ellipsis
                // when it does not fit.
                QStringList rest {paragraph.mid(start).trimmed()};
                // Later paragraphs are joined onto the last line with spaces instead of newlines.
                rest += paragraphs.mid(p + 1);
                const QString elided
                    = metrics.elidedText(rest.join(u' ').trimmed(), Qt::ElideRight, std::max(1, width));
                result.append(elided);
                return result;
            }
            // Trimming drops the spaces that stay at a wrap point.
            result.append(paragraph.mid(start, length).trimmed());
        }
    }
    return result;
}

int WorkspaceText::heightForWidth(int width) const
{
    const qsizetype count = lines(width).size();
    if (count == 0)
        return 0;
    const QFontMetrics metrics(font());
    // Three lines of height 17 with spacing 4 give 3 × 17 + 2 × 4 = 59; spacing only goes between
    // lines.
    return int(count * metrics.height() + (count - 1) * m_lineSpacing);
}

int WorkspaceText::naturalWidth() const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString &paragraph : m_text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    // Each paragraph is measured unwrapped, and the widest one sets the width.
    return widest + 1;
}

QSize WorkspaceText::sizeHint() const
{
    // The hint is the natural width, capped, with the height the text needs at that width.
    const int width = std::min(naturalWidth(), m_maximumTextWidth);
    return {width, heightForWidth(width)};
}

QSize WorkspaceText::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // The minimum is at most about four average characters wide and one line tall, so layouts may
    // narrow the text until it wraps heavily.
    return {std::min(naturalWidth(), metrics.averageCharWidth() * 4), m_text.isEmpty() ? 0 : metrics.height()};
}

void WorkspaceText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_colour);
    const QFontMetrics metrics(font());
    int y = 0;
    // Rows advance by the line height plus m_lineSpacing, the same step heightForWidth counts.
    for (const QString &line : lines(width())) {
        const QRect row(0, y, width(), metrics.height());
        painter.drawText(row, (m_centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine, line);
        y += metrics.height() + m_lineSpacing;
    }
}

} // namespace brivane

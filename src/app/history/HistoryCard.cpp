/*
 * Builds one entry of the history list as a white, rounded, bordered frame. A flat open button
 * carries the title row, details, review and counts labels, followed by a one-pixel divider and a
 * red delete button. Each button emits a signal with the card's own copy of the record. lines()
 * reads the label texts back in display order.
 */
#include "app/history/HistoryCard.h"

#include "app/history/HistoryText.h"
#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/look/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivane {

namespace {

// The labels ignore mouse events, so clicks on the text reach the open button beneath them.
QLabel *line(const QString &text, const QFont &font, const QColor &colour, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent, true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(WorkspaceStyle::css(colour)));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

HistoryCard::HistoryCard(const SyncedInterview &entry, const QString &review, const QString &counts, QWidget *parent)
    : QFrame(parent)
    , m_record(entry.record)
{
    setObjectName(QStringLiteral("historyCard"));
    // The ID selector applies the border and rounded corners to the card frame only, not to its
    // children.
    setStyleSheet(QStringLiteral("#historyCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(WorkspaceStyle::css(WorkspaceStyle::white()), WorkspaceStyle::css(WorkspaceStyle::line())));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);

    m_open = new QPushButton(this);
    m_open->setFlat(true);
    m_open->setCursor(Qt::PointingHandCursor);
    m_open->setAccessibleName(m_record.title);
    m_open->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
    // The layout is installed on the button itself, so the labels are drawn inside it and the
    // whole text area is a single click target.
    auto *label = new QVBoxLayout(m_open);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    QLabel *title = line(m_record.title, WorkspaceStyle::font(21, QFont::DemiBold), WorkspaceStyle::ink(), m_open);
    titleRow->addWidget(title, 1);
    titleRow->addWidget(line(QStringLiteral("›"), WorkspaceStyle::font(21), WorkspaceStyle::muted(), m_open));
    label->addLayout(titleRow);
    // The title is stored in m_lines but already sits in the title row; the loop starts at index 1
    // so it is not added twice.
    m_lines.append(title);
    m_lines.append(line(HistoryText::details(m_record), WorkspaceStyle::font(13), WorkspaceStyle::muted(), m_open));
    m_lines.append(line(review, WorkspaceStyle::font(11), WorkspaceStyle::accent(), m_open));
    m_lines.append(line(counts, WorkspaceStyle::font(11), WorkspaceStyle::muted(), m_open));
    for (qsizetype i = 1; i < m_lines.size(); ++i)
        label->addWidget(m_lines.at(i));
    // The button's height follows its content.
    m_open->setMinimumHeight(label->sizeHint().height());
    layout->addWidget(m_open);

    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(WorkspaceStyle::css(WorkspaceStyle::line())));
    layout->addWidget(divider);

    m_delete = new QPushButton(HistoryText::deleteButton, this);
    m_delete->setFlat(true);
    m_delete->setIcon(QIcon(tintedSymbol(QStringLiteral("trash"), 16, QColor(Qt::red))));
    m_delete->setFont(WorkspaceStyle::font(13));
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; "
                                           "padding: 6px 0px; text-align: left; }")
                                .arg(WorkspaceStyle::css(QColor(Qt::red))));
    layout->addWidget(m_delete, 0, Qt::AlignLeft);

    // The lambdas emit m_record, the copy made in the constructor, so they do not depend on the
    // caller's entry after construction.
    connect(m_open, &QPushButton::clicked, this, [this] { Q_EMIT openRequested(m_record); });
    connect(m_delete, &QPushButton::clicked, this, [this] { Q_EMIT deleteRequested(m_record); });
}

// The texts come in the order title, details, review, counts; the chevron label is not in m_lines,
// so it is not included.
QStringList HistoryCard::lines() const
{
    QStringList texts;
    for (const QLabel *label : m_lines)
        texts.append(label->text());
    return texts;
}

} // namespace brivane

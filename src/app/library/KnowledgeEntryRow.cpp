/*
 * Builds a library row: a header holding an optional reorder handle and the disclosure and, while
 * expanded, a body with the answer preview and an "Open details" link. A click on the disclosure
 * flips the state through setExpanded and then reports the new value to onExpanded; the link only
 * calls onOpen. setExpanded drops any existing body and builds a fresh one when expanding, so
 * preview() and openButton() are null while collapsed.
 */
#include "app/library/KnowledgeEntryRow.h"

#include "app/kit/WorkspaceStyle.h"
#include "app/library/KnowledgeEntryDisclosure.h"
#include "app/library/LibraryWidgets.h"
#include "core/library/KnowledgeEntryFields.h"
#include "core/library/KnowledgePreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivane {

namespace {

constexpr int headerPadding = 12;
constexpr int bodyPadding = 20;

} // namespace

KnowledgeEntryRow::KnowledgeEntryRow(const KnowledgeItem &item, std::function<void()> onOpen, bool expanded,
    std::function<void(bool)> onExpanded, QWidget *handle, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_onOpen(std::move(onOpen))
    , m_onExpanded(std::move(onExpanded))
{
    setAttribute(Qt::WA_StyledBackground);
    // The object name scopes the style rule to this widget, so child widgets do not take its
    // background.
    setObjectName(QStringLiteral("knowledgeEntryRow"));
    setStyleSheet(
        QStringLiteral("#knowledgeEntryRow { background: %1; }").arg(WorkspaceStyle::css(WorkspaceStyle::white())));
    auto *layout = LibraryWidgets::column(this, 0);

    auto *header = new QWidget(this);
    auto *headerLayout = LibraryWidgets::row(header, 6);
    headerLayout->setContentsMargins(headerPadding, 0, headerPadding, 0);
    if (handle)
        headerLayout->addWidget(handle);
    m_disclosure = new KnowledgeEntryDisclosure(KnowledgeEntryFields::displayTitle(item), header);
    headerLayout->addWidget(m_disclosure, 1);
    layout->addWidget(header);
    connect(m_disclosure, &QAbstractButton::clicked, this, [this] {
        const bool next = !m_expanded;
        setExpanded(next);
        m_onExpanded(next);
    });
    // The initial state is applied without calling onExpanded; only clicks report.
    setExpanded(expanded);
}

void KnowledgeEntryRow::setExpanded(bool expanded)
{
    m_expanded = expanded;
    const QString title = KnowledgeEntryFields::displayTitle(m_item);
    m_disclosure->setAccessibleName((expanded ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + title);
    m_disclosure->setAccessibleDescription(expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    m_disclosure->setExpanded(expanded);
    if (m_body) {
        // The body is hidden at once because deleteLater removes it only later. The pointers are
        // cleared so nothing reaches the body after this.
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
        m_preview = nullptr;
        m_open = nullptr;
    }
    if (!expanded)
        return;
    m_body = new QWidget(this);
    auto *bodyLayout = LibraryWidgets::column(m_body, 0);
    bodyLayout->addWidget(LibraryWidgets::divider());
    auto *content = new QWidget(m_body);
    auto *contentLayout = LibraryWidgets::column(content, 20, bodyPadding);
    const QString answer = KnowledgePreview::answer(m_item.body);
    // An entry whose body yields no answer shows noAnswerText instead.
    m_preview = LibraryWidgets::selectable(answer.isEmpty() ? noAnswerText : answer, 14, content);
    contentLayout->addWidget(m_preview);
    m_open = LibraryWidgets::linkButton(QStringLiteral("Open details"));
    m_open->setIcon(LibraryWidgets::buttonSymbol(QStringLiteral("arrow.right")));
    // Right-to-left places the arrow icon after the text.
    m_open->setLayoutDirection(Qt::RightToLeft);
    connect(m_open, &QPushButton::clicked, this, [this] { m_onOpen(); });
    contentLayout->addWidget(m_open, 0, Qt::AlignLeft);
    bodyLayout->addWidget(content);
    // layout() is the column made in the constructor, so the body lands below the header.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_body);
    m_body->show();
}

} // namespace brivane

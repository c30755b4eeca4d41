/*
 * Builds each card's widgets once, in the constructor, from its own copy of the entry. The card
 * shows a semibold title, then the Python evidence if there is any, then the body with source
 * links, one row per bullet, and each section as either a styled code block or linked text. Link
 * clicks in every text view go to the shared opener. The card has no way to update itself, so a
 * changed entry or font size means building a new card.
 */
#include "app/insights/InsightCard.h"

#include "app/insights/InsightCardText.h"
#include "app/insights/InsightTextView.h"
#include "app/insights/PythonEvidenceView.h"
#include "app/look/CodePresentation.h"
#include "app/look/PromptFormatting.h"
#include "app/look/StyledTextRenderer.h"

#include <QLabel>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Plain text, so markup characters in a title show literally. The demi-bold weight is applied on
// top of the label's inherited font.
QLabel *semibold(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

} // namespace

InsightCard::InsightCard(const InsightEntry &entry, double fontSize, std::shared_ptr<UrlOpener> opener,
    QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Used only while the constructor runs, which is why capturing by reference is enough. Source
    // markers become links before display. A non-selectable view such as a bullet row still lets
    // the mouse follow its links.
    auto linked = [&](const QString &text, bool selectable) {
        auto *view = new InsightTextView(opener, this);
        view->setMarkdownText(linkedInsightMarkdown(text, m_entry.sources));
        if (!selectable)
            view->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        return view;
    };

    QLabel *title = semibold(m_entry.title, this);
    title->setObjectName(QStringLiteral("title"));
    layout->addWidget(title);
    if (m_entry.python)
        layout->addWidget(new PythonEvidenceView(*m_entry.python, this));
    InsightTextView *body = linked(m_entry.body, true);
    body->setObjectName(QStringLiteral("body"));
    layout->addWidget(body);
    for (const QString &bullet : std::as_const(m_entry.bullets)) {
        InsightTextView *row = linked(insightBulletText(bullet), false);
        row->setObjectName(QStringLiteral("bullet"));
        layout->addWidget(row);
    }
    // An entry with no sections falls back to an empty list and adds nothing.
    for (const AnswerSection &section : m_entry.sections.value_or(QList<AnswerSection>{})) {
        // The section's title and content share a nested layout whose spacing of 6 is tighter than
        // the card's 10.
        auto *stack = new QVBoxLayout;
        stack->setSpacing(6);
        stack->addWidget(semibold(section.title, this));
        if (isInsightCodeSection(section.kind)) {
            auto *code = new InsightTextView(opener, this);
            code->setObjectName(QStringLiteral("codeSection"));
            // Code sections get no source links. They are drawn by the renderer at the font size
            // given at creation.
            StyledTextRenderer renderer(code->document());
            renderer.show(PromptFormatting::section(section.content, section.kind, section.title, fontSize));
            code->document()->setDocumentMargin(12);
            // The code background comes from CodePresentation, so the block stands out against the
            // card.
            code->setStyleSheet(QStringLiteral("QTextBrowser { background: %1; }")
                    .arg(CodePresentation::background().name()));
            stack->addWidget(code);
        } else {
            InsightTextView *text = linked(section.content, true);
            text->setObjectName(QStringLiteral("section"));
            stack->addWidget(text);
        }
        layout->addLayout(stack);
    }
}

} // namespace brivane

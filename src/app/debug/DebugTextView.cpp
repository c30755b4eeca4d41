/*
 * Shows payload text in a read-only, transparent QTextEdit inside a bordered box of fixed height,
 * styled through a StyledTextRenderer bound to the editor's document. show() remembers the last
 * text, size and backing, skips calls that repeat them, and scrolls to the top only when the text
 * changes.
 */
#include "app/debug/DebugTextView.h"

#include "app/look/InterviewGlass.h"
#include "app/panel/StreamFormatting.h"

#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Selectable but not editable, wrapped at the widget width, vertical bar always shown, and
// transparent so the bordered box behind it shows through.
QTextEdit *makeEditor(QWidget *parent)
{
    auto *editor = new QTextEdit(parent);
    editor->setReadOnly(true);
    editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    editor->setAcceptRichText(false);
    editor->setLineWrapMode(QTextEdit::WidgetWidth);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setFrameShape(QFrame::NoFrame);
    editor->viewport()->setAutoFillBackground(false);
    editor->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    editor->document()->setDocumentMargin(8);
    return editor;
}

} // namespace

DebugTextView::DebugTextView(QWidget *parent)
    : QWidget(parent)
    , m_editor(makeEditor(this))
    , m_renderer(m_editor->document())
{
    setObjectName(QStringLiteral("debugTextView"));
    setFixedHeight(height);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#debugTextView { border: 1px solid rgba(0, 0, 0, 31); border-radius: 4px; }"));
    auto *layout = new QVBoxLayout(this);
    // The 1 px margin keeps the editor inside the 1 px border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_editor);
}

void DebugTextView::show(const QString &text, double fontSize, double backing)
{
    if (text == m_text && fontSize == m_fontSize && backing == m_backing)
        return;
    // m_fontSize is negative only before the first call, so the first show scrolls to the top even
    // for an empty text; for example show("", 12, 0) passes the check above because 12 differs
    // from -1.
    const bool textChanged = text != m_text || m_fontSize < 0;
    m_text = text;
    m_fontSize = fontSize;
    m_backing = backing;

    CharacterStyle character;
    character.family = CharacterStyle::Family::monospace;
    character.size = fontSize;
    character.color = InterviewGlass::ink();
    StyledText styled(text, character, ParagraphStyle {});
    StreamFormatting::withTextBackground(styled, backing);
    m_renderer.show(styled);
    if (textChanged)
        m_editor->verticalScrollBar()->setValue(0);
}

QString DebugTextView::text() const
{
    return m_editor->toPlainText();
}

} // namespace brivane

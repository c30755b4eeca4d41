/*
 * Wraps a read-only QTextEdit whose document is filled by a StyledTextRenderer and whose vertical
 * scroll position is steered by a ScrollFollowPolicy. apply passes the content through update,
 * which resumes following when the jump token changes, lays the document out, then either pins the
 * scrollbar to its maximum or restores the earlier value. The m_updating flag marks scrolls the
 * view makes itself, so the scrollbar signals feed the policy only with scrolls it did not cause.
 */
#include "app/panel/NativeStreamView.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QVBoxLayout>

namespace brivane {

NativeStreamView::NativeStreamView(QWidget *parent)
    : QWidget(parent)
    , m_text(new QTextEdit(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);

    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setAcceptRichText(false);
    m_text->setUndoRedoEnabled(false);
    m_text->setFrameShape(QFrame::NoFrame);
    // Selectable but not editable: no caret.
    m_text->setCursorWidth(0);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    // A word longer than the line breaks anywhere, so no text ever needs the hidden horizontal
    // bar.
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_text->viewport()->setAutoFillBackground(false);
    // A thin scroller that lies lightly on the glass.
    m_text->setStyleSheet(QStringLiteral(
        "QTextEdit { background: transparent; }"
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 2px 1px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(23, 51, 75, 0.28); border-radius: 3px; min-height: 28px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(23, 51, 75, 0.45); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));

    QTextDocument *document = m_text->document();
    document->setDocumentMargin(0);
    QTextFrameFormat root = document->rootFrame()->frameFormat();
    root.setLeftMargin(horizontalInset);
    root.setRightMargin(horizontalInset);
    root.setTopMargin(verticalInset);
    // Top 14 plus bottom 42 − 14 = 28 adds exactly extraHeight to the document height.
    root.setBottomMargin(extraHeight - verticalInset);
    document->rootFrame()->setFrameFormat(root);
    m_renderer = std::make_unique<StyledTextRenderer>(document);

    QScrollBar *bar = m_text->verticalScrollBar();
    // Only scrolls the view did not make itself reach the policy.
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        if (!m_updating)
            scrolledByUser();
    });
    // The range changes when the width changes the wrapping; a following view stays at its end.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (!m_updating && m_policy.follows())
            scrollToEnd();
    });
}

NativeStreamView::~NativeStreamView() = default;

void NativeStreamView::scrolledByUser()
{
    const QScrollBar *bar = m_text->verticalScrollBar();
    // The policy is given the distance from the end in scroll units; at the end it is 0.
    m_policy.userScrolled(double(bar->maximum() - bar->value()));
    Q_EMIT followChanged(m_policy.follows());
}

void NativeStreamView::scrollToEnd()
{
    // The earlier flag is restored rather than cleared, so a call made while update runs does not
    // end update's guard early.
    const bool wasUpdating = m_updating;
    m_updating = true;
    QScrollBar *bar = m_text->verticalScrollBar();
    bar->setValue(bar->maximum());
    m_updating = wasUpdating;
}

void NativeStreamView::apply(const StyledText &content, int jumpToken)
{
    update(jumpToken, [&] { return m_renderer->show(content); });
}

void NativeStreamView::apply(const StyledTextSplice &change, int jumpToken)
{
    update(jumpToken, [&] { return m_renderer->show(change); });
}

template <typename Show> void NativeStreamView::update(int jumpToken, Show show)
{
    bool jumped = false;
    // Any change of token counts, and it resumes following even if the reader had scrolled away.
    if (jumpToken != m_lastJump) {
        m_policy.resume();
        m_lastJump = jumpToken;
        jumped = true;
    }
    m_updating = true;
    QScrollBar *bar = m_text->verticalScrollBar();
    // Kept so a reader who scrolled away can be put back at the same value after the text changes.
    const int origin = bar->value();
    // show runs first in every case; when it reports no change and no jump is pending, the scroll
    // position is left alone.
    if (!show() && !jumped) {
        m_updating = false;
        return;
    }
    // Lay the document out once now, so that the scroll range is exact.
    (void)m_text->document()->documentLayout()->documentSize();
    if (m_policy.follows())
        bar->setValue(bar->maximum());
    else
        bar->setValue(origin);
    // Cleared before the queued signal, so later scrolls are again treated as the reader's.
    m_updating = false;

    if (jumped)
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT followChanged(true); }, Qt::QueuedConnection);
}

} // namespace brivane

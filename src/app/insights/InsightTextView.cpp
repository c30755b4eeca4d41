/*
 * Shows markdown or plain text at a height fitted to its content, and handles link clicks itself
 * instead of leaving them to QTextBrowser. Qt's own link opening is off and loadResource returns
 * nothing. A left click made without a selection reads the anchor under the pointer and passes it
 * to activate, which opens it through the UrlOpener only when safeUrl accepts it. Any change to
 * the content or to the size calls fit, which fixes the height at heightForWidth of the viewport
 * width.
 */
#include "app/insights/InsightTextView.h"

#include "core/network/SafeUrl.h"
#include "platform/system/UrlOpener.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QTextDocument>

namespace brivane {

InsightTextView::InsightTextView(std::shared_ptr<UrlOpener> opener, QWidget *parent)
    : QTextBrowser(parent)
    , m_opener(std::move(opener))
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    document()->setDocumentMargin(0);
    // Refitting on every content change resizes the widget when text is set, even though no resize
    // event occurs.
    connect(document(), &QTextDocument::contentsChanged, this, [this] { fit(); });
}

void InsightTextView::setMarkdownText(const QString &markdown)
{
    // MarkdownNoHTML keeps HTML embedded in the markdown from being interpreted.
    document()->setMarkdown(markdown, QTextDocument::MarkdownNoHTML);
}

void InsightTextView::setPlainTextContent(const QString &text)
{
    document()->setPlainText(text);
}

bool InsightTextView::activate(const QString &href)
{
    const std::optional<QUrl> url = safeUrl(href);
    if (!url || !m_opener)
        return false;
    m_opener->open(*url);
    return true;
}

// Returning an empty value for every request keeps images and other resources named in the text
// from being loaded.
QVariant InsightTextView::loadResource(int, const QUrl &)
{
    return {};
}

void InsightTextView::mouseReleaseEvent(QMouseEvent *event)
{
    // The raw anchor text, not a QUrl, decides: QUrl would lower-case the scheme.
    const QString href = event->button() == Qt::LeftButton && !textCursor().hasSelection()
        ? anchorAt(event->position().toPoint())
        : QString();
    // The anchor is read before the base handler runs. A drag that leaves a selection yields an
    // empty href, so it opens nothing.
    QTextBrowser::mouseReleaseEvent(event);
    if (!href.isEmpty())
        activate(href);
}

void InsightTextView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    fit();
}

// Measures by setting the document's text width for a moment and then restoring the previous
// width, so the call leaves no lasting change. Two pixels are added to the rounded-up height.
int InsightTextView::heightForWidth(int width) const
{
    QTextDocument *doc = document();
    const qreal previous = doc->textWidth();
    doc->setTextWidth(width);
    const int height = qCeil(doc->size().height());
    doc->setTextWidth(previous);
    return height + 2;
}

QSize InsightTextView::sizeHint() const
{
    // A viewport narrower than 100 pixels, as before the first layout, is measured at 100.
    const int width = qMax(viewport()->width(), 100);
    return {width, heightForWidth(width)};
}

QSize InsightTextView::minimumSizeHint() const
{
    return {50, heightForWidth(qMax(viewport()->width(), 100))};
}

void InsightTextView::fit()
{
    const int height = heightForWidth(qMax(viewport()->width(), 100));
    // The height is set only when it differs, so a refit that finds the same height triggers no
    // further relayout.
    if (height != this->height()) {
        setFixedHeight(height);
        updateGeometry();
    }
}

} // namespace brivane

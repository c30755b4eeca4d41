/*
 * Builds an article widget from Markdown. StudyArticle splits the source, and
 * WorkspaceArticleDocument::write renders each part into a QTextBrowser that is as tall as its
 * content. The analysis part sits in a rounded box behind a disclosure button and is built from
 * m_markdown only on first reveal. A clicked anchor holds a number that indexes the view's links
 * list. activateLink passes that written target through safeUrl before the UrlOpener receives it.
 */
#include "app/kit/WorkspaceArticle.h"

#include "app/kit/StudyArticle.h"
#include "app/kit/WorkspaceArticleDocument.h"
#include "app/kit/WorkspaceStyle.h"
#include "core/network/SafeUrl.h"
#include "platform/system/UrlOpener.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace brivane {

namespace {

// A read-only, selectable article text as tall as its content; only wide code or tables
// scroll, sideways. Links never open by themselves.
class ArticleText final : public QTextBrowser
{
public:
    explicit ArticleText(QWidget *parent)
        : QTextBrowser(parent)
    {
        // Links act only through anchorClicked; the browser never navigates or hands a URL on by
        // itself.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setFrameShape(QFrame::NoFrame);
        // fitHeight makes the view as tall as its document, so the page around it does the
        // vertical scrolling.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse
            | Qt::LinksAccessibleByKeyboard);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The height is refitted when the document lays out again, e.g. after a width change
        // rewraps the text.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
        // It is also refitted when the horizontal scroll bar appears or goes, because the bar
        // takes height.
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { fitHeight(); });
    }

    // The written link targets, filled by WorkspaceArticleDocument::write; an anchor's text is an
    // index into this list.
    QStringList links;

private:
    void fitHeight()
    {
        // The content height is rounded up and the frame is added on both sides, e.g. a 301.4-high
        // document with no frame gives 302.
        int height = int(std::ceil(document()->size().height())) + 2 * frameWidth();
        if (horizontalScrollBar()->maximum() > 0)
            height += horizontalScrollBar()->sizeHint().height();
        // The fixed height is set only on a change, which skips a needless relayout when the
        // signals fire with no change in size.
        if (height != this->height())
            setFixedHeight(height);
    }
};

// The disclosure row of the analysis: a chevron, the title in semibold and the rest of the
// row, all of it clickable.
class DisclosureButton final : public QAbstractButton
{
public:
    explicit DisclosureButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        // The checked state means expanded; toggled drives WorkspaceArticle::setRevealed and the
        // accessible description.
        setCheckable(true);
        setText(StudyArticle::revealTitle);
        setFont(WorkspaceStyle::font(16, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(StudyArticle::revealTitle);
        connect(this, &QAbstractButton::toggled, this, [this](bool on) {
            setAccessibleDescription(on ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
        });
        setAccessibleDescription(QStringLiteral("Collapsed"));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The width leaves chevronSpace for the chevron before the title, and the height is at
        // least 20.
        return {chevronSpace + metrics.horizontalAdvance(text()), std::max(metrics.height(), 20)};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The whole row is dimmed while pressed, as click feedback.
        painter.setOpacity(isDown() ? 0.7 : 1.0);
        QPen pen(WorkspaceStyle::ink(), 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        const QPointF centre(7, height() / 2.0);
        QPainterPath chevron;
        // Checked draws a downward chevron and unchecked a right-pointing one, each spanning 9 px
        // around a point 7 px from the left edge.
        if (isChecked()) {
            chevron.moveTo(centre + QPointF(-4.5, -2.25));
            chevron.lineTo(centre + QPointF(0, 2.25));
            chevron.lineTo(centre + QPointF(4.5, -2.25));
        } else {
            chevron.moveTo(centre + QPointF(-2.25, -4.5));
            chevron.lineTo(centre + QPointF(2.25, 0));
            chevron.lineTo(centre + QPointF(-2.25, 4.5));
        }
        painter.drawPath(chevron);
        painter.setFont(font());
        painter.drawText(
            rect().adjusted(chevronSpace, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    }

private:
    static constexpr int chevronSpace = 24;
};

// The framed box around the analysis.
class AnalysisBox final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(WorkspaceStyle::line(), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the 1 px outline on pixel rows, so the widget's edge does
        // not clip it.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

} // namespace

WorkspaceArticle::WorkspaceArticle(const QString &markdown, UrlOpener *opener, QWidget *parent)
    : QWidget(parent)
    , m_markdown(markdown)
    , m_opener(opener)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    // QString::split returns at least one entry, so first() is valid even for empty markdown.
    const QStringList parts = StudyArticle::parts(markdown);
    m_body = textView(parts.first());
    layout->addWidget(m_body);
    // The box and button exist only when the analysis heading occurs; otherwise m_box stays null
    // and setRevealed does nothing.
    if (parts.size() >= 2) {
        m_box = new AnalysisBox(this);
        auto *box = new QVBoxLayout(m_box);
        box->setContentsMargins(20, 20, 20, 20);
        box->setSpacing(20);
        m_reveal = new DisclosureButton(m_box);
        box->addWidget(m_reveal);
        connect(m_reveal, &QAbstractButton::toggled, this, &WorkspaceArticle::setRevealed);
        layout->addWidget(m_box);
    }
    layout->addStretch();
}

QTextBrowser *WorkspaceArticle::textView(const QString &markdown)
{
    auto *view = new ArticleText(this);
    WorkspaceArticleDocument::write(view->document(), markdown, view->links);
    connect(view, &QTextBrowser::anchorClicked, this, [this, view](const QUrl &anchor) {
        bool ok = false;
        // The anchor must parse as a decimal index inside links; any other anchor is ignored.
        const qsizetype index = anchor.toString().toLongLong(&ok);
        if (ok && index >= 0 && index < view->links.size())
            activateLink(view->links[index]);
    });
    return view;
}

void WorkspaceArticle::setRevealed(bool revealed)
{
    // Also absorbs the re-entry from setChecked below, whose toggled signal calls back with an
    // equal value, so revealedChanged fires once per change.
    if (!m_box || revealed == m_revealed)
        return;
    m_revealed = revealed;
    m_reveal->setChecked(revealed);
    // The analysis view is built on the first reveal only; later toggles just show or hide it.
    if (revealed && !m_analysis) {
        m_analysis = textView(StudyArticle::analysis(StudyArticle::parts(m_markdown)));
        // textView parents the view to the article, so it is moved into the box before joining the
        // box's layout.
        m_analysis->setParent(m_box);
        m_box->layout()->addWidget(m_analysis);
    }
    if (m_analysis)
        m_analysis->setVisible(revealed);
    Q_EMIT revealedChanged(revealed);
}

bool WorkspaceArticle::activateLink(const QString &target)
{
    // A target that safeUrl rejects, or a missing opener, returns false without opening anything;
    // otherwise the result is the opener's own.
    const std::optional<QUrl> url = safeUrl(target);
    if (!url || !m_opener)
        return false;
    return m_opener->open(*url);
}

} // namespace brivane

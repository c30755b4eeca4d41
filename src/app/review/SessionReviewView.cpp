#include "app/review/SessionReviewView.h"

#include "app/look/DisclosureGroup.h"
#include "app/look/InterviewGlass.h"
#include "app/review/ReviewSource.h"
#include "app/review/SessionReviewText.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace brivane {

namespace {

enum class Tone { plain, secondary, headline, caption, caption2, title2 };

QLabel *row(QLayout *layout, QWidget *parent, const QString &text, Tone tone = Tone::plain, bool selectable = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    const double base = font.pointSizeF();
    switch (tone) {
    case Tone::plain:
    case Tone::secondary:
        break;
    case Tone::headline:
        font.setWeight(QFont::DemiBold);
        break;
    case Tone::caption:
        font.setPointSizeF(qMax(1.0, base - 2));
        break;
    case Tone::caption2:
        font.setPointSizeF(qMax(1.0, base - 3));
        break;
    case Tone::title2:
        font.setPointSizeF(base + 6);
        break;
    }
    label->setFont(font);
    if (tone == Tone::secondary || tone == Tone::caption2) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
        label->setPalette(palette);
    }
    layout->addWidget(label);
    return label;
}

void addFinding(QVBoxLayout *layout, QWidget *parent, const QString &stage, const ReviewFinding &finding)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(8);
    row(column, block, finding.title, Tone::headline);
    QLabel *detail = row(column, block, reviewFindingDetail(stage, finding), Tone::caption);
    QPalette palette = detail->palette();
    palette.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
    detail->setPalette(palette);
    row(column, block, finding.assessment);
    if (const QString suggestion = reviewSuggestionLine(finding); !suggestion.isEmpty())
        row(column, block, suggestion);
    auto *evidence = new DisclosureGroup(reviewEvidenceTitle(finding), block);
    for (const ReviewEvidence &quote : finding.evidence) {
        auto *entry = new QWidget(evidence->content());
        auto *entryLayout = new QVBoxLayout(entry);
        entryLayout->setContentsMargins(8, 8, 8, 8);
        row(entryLayout, entry, quote.quote, Tone::plain, true);
        row(entryLayout, entry, reviewEventLabel(quote.id), Tone::caption2);
        evidence->contentLayout()->addWidget(entry);
    }
    column->addWidget(evidence);
    layout->addWidget(block);
}

void addPart(QVBoxLayout *layout, QWidget *parent, const ReviewPart &part)
{
    if (part.stage == u"strategy")
        row(layout, parent, part.assessment.summary);
    auto *card = new DisclosureGroup(reviewPartTitle(part), parent);
    card->setObjectName(QStringLiteral("reviewPart"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#reviewPart { background: palette(base); border-radius: 8px; }"));
    card->layout()->setContentsMargins(12, 12, 12, 12);
    QVBoxLayout *content = card->contentLayout();
    content->setContentsMargins(12, 12, 12, 12);
    content->setSpacing(16);
    QLabel *model = row(content, card->content(), reviewPartModelLine(part), Tone::caption);
    QPalette palette = model->palette();
    palette.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
    model->setPalette(palette);
    for (const ReviewFinding &finding : part.assessment.findings)
        addFinding(content, card->content(), part.stage, finding);
    for (const QString &limitation : part.assessment.limitations)
        row(content, card->content(), limitation, Tone::secondary);
    layout->addWidget(card);
}

} // namespace

SessionReviewView::SessionReviewView(
    const QUuid &id, const std::optional<SessionReview> &stored, ReviewSource *source, QWidget *parent)
    : QWidget(parent)
    , m_id(id)
    , m_stored(stored)
    , m_source(source)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (m_source) {
        connect(m_source, &ReviewSource::reviewsChanged, this, [this] { changed(); });
        connect(m_source, &ReviewSource::reviewStatusChanged, this, [this] { changed(); });
    }
    rebuild();
}

void SessionReviewView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_appeared || !m_source)
        return;
    m_appeared = true;
    const std::optional<ReviewState> state = reviewStateFor(m_source->reviews(), m_id);
    m_lastState = state ? state->state : QString();
    m_loadKey = reviewLoadKey(state);
    startLoad();
    if (reviewMarksRead(state))
        m_source->markReviewRead(m_id);
}

void SessionReviewView::changed()
{
    if (!m_source)
        return;
    const std::optional<ReviewState> state = reviewStateFor(m_source->reviews(), m_id);
    if (m_appeared) {
        const QString value = state ? state->state : QString();
        if (value != m_lastState) {
            m_lastState = value;
            if (reviewMarksRead(state))
                m_source->markReviewRead(m_id);
        }
        const QString key = reviewLoadKey(state);
        if (key != m_loadKey) {
            m_loadKey = key;
            startLoad();
        }
    }
    rebuild();
}

SessionReviewView::~SessionReviewView()
{
    m_loadCancel.cancel();
}

void SessionReviewView::startLoad()
{
    // A newer key cancels the load in flight and starts a new one; a result reaches the
    // view only through the source's change signals.
    m_loadCancel.cancel();
    m_loadCancel = CancelToken();
    m_source->loadReview(m_id, m_loadCancel);
}

void SessionReviewView::rebuild()
{
    const std::optional<ReviewState> state = m_source ? reviewStateFor(m_source->reviews(), m_id) : std::nullopt;
    const QString status = m_source ? m_source->reviewStatus() : QString();
    // Rebuilding would close the groups the user opened, so only a real change rebuilds.
    if (m_built && state == m_shownState && status == m_shownStatus)
        return;
    m_built = true;
    m_shownState = state;
    m_shownStatus = status;
    delete m_body;
    m_retry = nullptr;
    m_body = new QWidget(this);
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);

    row(layout, m_body, reviewStatusLine(state), Tone::headline);
    if (const QString note = reviewProgressNote(state); !note.isEmpty())
        row(layout, m_body, note, Tone::secondary);
    if (state && reviewStopped(state)) {
        row(layout, m_body, reviewStoppedLine(*state));
        m_retry = new QPushButton(QStringLiteral("Retry remaining review\u2026"), m_body);
        connect(m_retry, &QPushButton::clicked, this, [this] { confirmRetry(); });
        layout->addWidget(m_retry, 0, Qt::AlignLeft);
    }
    if (const std::optional<SessionReview> report = reviewReportFor(state, m_stored)) {
        if (report->request_metrics) {
            row(layout, m_body, reviewRequestsLine(*report->request_metrics));
            row(layout, m_body, reviewQuickWaitLine(report->request_metrics->quick_waits), Tone::caption);
        }
        row(layout, m_body, reviewScoringNote(state), Tone::secondary);
        for (const ReviewSection &section : reviewSections()) {
            row(layout, m_body, section.title, Tone::title2);
            bool any = false;
            for (const ReviewPart &part : report->parts) {
                if (part.stage != section.stage)
                    continue;
                any = true;
                addPart(layout, m_body, part);
            }
            if (!any)
                row(layout, m_body, reviewSectionPlaceholder(section.stage, state), Tone::secondary);
        }
        auto *coverage = new DisclosureGroup(QStringLiteral("Coverage & limitations"), m_body);
        QVBoxLayout *content = coverage->contentLayout();
        content->setSpacing(8);
        content->setContentsMargins(8, 8, 8, 8);
        row(content, coverage->content(), reviewCoverageLine(report->coverage));
        for (const QString &limitation : report->coverage.limitations)
            row(content, coverage->content(), limitation);
        row(content, coverage->content(), reviewRubricLine(report->rubric_version), Tone::caption);
        layout->addWidget(coverage);
    }
    if (!status.isEmpty())
        row(layout, m_body, status, Tone::secondary);
    // Rows keep the full width, so wrapped texts get the height they need; spare height
    // goes below them.
    layout->addStretch(1);
    m_layout->addWidget(m_body);
}

void SessionReviewView::confirmRetry()
{
    if (m_confirmation)
        return;
    m_confirmation = new QMessageBox(this);
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    m_confirmation->setTextFormat(Qt::PlainText);
    m_confirmation->setWindowTitle(QStringLiteral("Retry the remaining review?"));
    m_confirmation->setText(QStringLiteral("Retry the remaining review?"));
    m_confirmation->setInformativeText(
        QStringLiteral("If the earlier request's outcome is unknown, retrying may incur additional model usage."));
    QPushButton *retry = m_confirmation->addButton(QStringLiteral("Retry"), QMessageBox::AcceptRole);
    m_confirmation->addButton(QMessageBox::Cancel);
    connect(retry, &QPushButton::clicked, this, [this] {
        // Runs to its end even if the view closes.
        if (QPointer<ReviewSource> source = m_source)
            source->retryReview(m_id);
    });
    m_confirmation->open();
}

QStringList SessionReviewView::shownTexts() const
{
    QStringList texts;
    if (!m_body)
        return texts;
    // Depth-first in creation order follows the layout order here.
    std::function<void(const QObject *)> walk = [&](const QObject *object) {
        for (const QObject *child : object->children()) {
            if (const auto *label = qobject_cast<const QLabel *>(child))
                texts.append(label->text());
            else if (const auto *group = qobject_cast<const DisclosureGroup *>(child))
                texts.append(group->title());
            else if (const auto *button = qobject_cast<const QPushButton *>(child))
                texts.append(button->text());
            walk(child);
        }
    };
    walk(m_body);
    return texts;
}

} // namespace brivane

/*
 * Builds the insights column from top to bottom: header, Python row, divider, the scrolled card
 * list ending in the draft, then the footer. After that it mirrors the view model through refresh
 * methods. Each refresh is wired to one model signal and also runs once at the end of
 * construction. m_shown holds the frame, card and entry for each card, in list order and ahead of
 * the draft. refreshCards keeps the longest run of leading cards whose entries still match and
 * rebuilds the rest. refreshStyle throws all cards away when the font size changes. Every refresh
 * returns early once the QPointer model is gone.
 */
#include "app/insights/InsightColumn.h"

#include "app/insights/InsightCard.h"
#include "app/insights/InsightViewModel.h"
#include "app/insights/PythonTestSheet.h"
#include "app/look/InterviewGlass.h"
#include "app/look/SymbolIcon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brivane {

namespace {

// Despite the name, this sets a pixel size. It is clamped to at least 1, so 0.4 rounds to 0 and
// becomes 1.
QFont sized(QFont font, double points)
{
    font.setPixelSize(std::max(1, qRound(points)));
    return font;
}

} // namespace

InsightColumn::InsightColumn(InsightViewModel *model, std::shared_ptr<UrlOpener> opener, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_opener(std::move(opener))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The builders create the buttons and labels that the connections below use. buildCardList
    // returns nothing, so m_scroll is added after it runs.
    layout->addWidget(buildHeader());
    layout->addWidget(buildPythonRow());
    layout->addWidget(InterviewGlass::divider(this));
    buildCardList();
    layout->addWidget(m_scroll, 1);
    layout->addWidget(buildFooter());

    // The model is checked on every click because the QPointer goes null when the model is
    // destroyed.
    connect(m_request, &QToolButton::clicked, this, [this] {
        if (m_model)
            m_model->requestInsight();
    });
    connect(m_python, &QPushButton::clicked, this, [this] { openPythonSheet(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->cancelInsight();
    });
    if (m_model) {
        // A settings change can alter the font size and the insight mode, so both the style and
        // the buttons refresh.
        connect(m_model, &InsightViewModel::settingsChanged, this, [this] {
            refreshStyle();
            refreshButtons();
        });
        connect(m_model, &InsightViewModel::sessionStateChanged, this, [this] { refreshButtons(); });
        connect(m_model, &InsightViewModel::runningChanged, this, [this] { refreshButtons(); });
        connect(m_model, &InsightViewModel::entriesChanged, this, [this] { refreshCards(); });
        connect(m_model, &InsightViewModel::draftChanged, this, [this] { refreshDraft(); });
        connect(m_model, &InsightViewModel::statusChanged, this, [this] { refreshStatus(); });
    }
    // refreshStyle runs first. m_cardFontSize starts at 0, so any nonzero size makes it build all
    // the cards. The refreshCards call after it then finds every card matching and does nothing.
    refreshStyle();
    refreshButtons();
    refreshCards();
    refreshDraft();
    refreshStatus();
}

QWidget *InsightColumn::buildHeader()
{
    auto *header = new QWidget(this);
    header->setFont(sized(font(), 12));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 12, 12, 12);
    m_headerSymbol = new QLabel(header);
    m_headerSymbol->setPixmap(tintedSymbol(QStringLiteral("sparkle.magnifyingglass"), 14, InterviewGlass::ink()));
    headerRow->addWidget(m_headerSymbol);
    auto *title = new QLabel(QStringLiteral("Insights & search"), header);
    title->setTextFormat(Qt::PlainText);
    headerRow->addWidget(title);
    headerRow->addStretch(1);
    m_request = new QToolButton(header);
    m_request->setIcon(QIcon(tintedSymbol(QStringLiteral("play.fill"), 16, InterviewGlass::ink())));
    m_request->setToolTip(QStringLiteral("Request insight"));
    m_request->setAutoRaise(true);
    headerRow->addWidget(m_request);
    return header;
}

QWidget *InsightColumn::buildPythonRow()
{
    auto *pythonRow = new QWidget(this);
    pythonRow->setFont(sized(font(), 12));
    auto *pythonLayout = new QHBoxLayout(pythonRow);
    pythonLayout->setContentsMargins(12, 0, 12, 10);
    m_python = new QPushButton(QStringLiteral("Run Python tests"), pythonRow);
    m_python->setFlat(true);
    m_python->setIcon(QIcon(tintedSymbol(QStringLiteral("terminal"), 16, InterviewGlass::ink())));
    pythonLayout->addWidget(m_python);
    pythonLayout->addStretch(1);
    return pythonRow;
}

void InsightColumn::buildCardList()
{
    m_scroll = new QScrollArea(this);
    // A resizable widget with no horizontal bar keeps the content as wide as the viewport, so card
    // text wraps instead of scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's tint shows through, as behind the other columns.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(m_scroll);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(12, 12, 12, 12);
    m_list->setSpacing(22);
    // The draft and the trailing stretch sit after the cards. Cards are inserted ahead of them,
    // and the stretch keeps the cards at the top.
    buildDraft(content);
    m_list->addWidget(m_draft);
    m_list->addStretch(1);
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false);
}

void InsightColumn::buildDraft(QWidget *content)
{
    m_draft = new QWidget(content);
    auto *draftLayout = new QVBoxLayout(m_draft);
    draftLayout->setContentsMargins(8, 8, 8, 8);
    draftLayout->setSpacing(8);
    auto *draftTitle = new QLabel(QStringLiteral("Draft"), m_draft);
    draftTitle->setTextFormat(Qt::PlainText);
    draftTitle->setObjectName(QStringLiteral("draftTitle"));
    QPalette secondary = draftTitle->palette();
    secondary.setColor(QPalette::WindowText, InterviewGlass::secondaryInk());
    draftTitle->setPalette(secondary);
    draftLayout->addWidget(draftTitle);
    m_draftText = new QLabel(m_draft);
    m_draftText->setTextFormat(Qt::PlainText);
    m_draftText->setWordWrap(true);
    m_draftText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    draftLayout->addWidget(m_draftText);
}

QWidget *InsightColumn::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setFont(sized(font(), 11));
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(12, 12, 12, 12);
    m_status = new QLabel(footer);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    // At most two lines show; the rest is cut off.
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height is capped at two line spacings of the footer's 11-pixel font.
    m_status->setMaximumHeight(2 * QFontMetrics(footer->font()).lineSpacing());
    footerRow->addWidget(m_status, 1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    footerRow->addWidget(m_cancel);
    return footer;
}

QList<InsightCard *> InsightColumn::cards() const
{
    QList<InsightCard *> result;
    for (const Shown &shown : m_shown)
        result.append(shown.card);
    return result;
}

void InsightColumn::openPythonSheet()
{
    // Only one sheet at a time. WA_DeleteOnClose destroys the sheet when it closes, which nulls
    // the QPointer, so a later click opens a fresh one.
    if (m_sheet)
        return;
    m_sheet = new PythonTestSheet(m_model, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->setWindowModality(Qt::WindowModal);
    // Window-modal: it blocks only this window, and open() returns at once.
    m_sheet->open();
}

void InsightColumn::refreshButtons()
{
    if (!m_model)
        return;
    // Requesting is blocked while paused, in demo or running. The Python button also needs a mode
    // other than off. Cancel shows only while a run is active.
    const bool blocked = m_model->paused() || m_model->demo() || m_model->running();
    m_request->setEnabled(!blocked);
    m_python->setEnabled(!blocked && m_model->settings().insightMode() != InsightMode::off);
    m_cancel->setVisible(m_model->running());
}

void InsightColumn::refreshStyle()
{
    if (!m_model)
        return;
    const Settings settings = m_model->settings();
    // Cards inherit this font through the scroll content.
    m_scroll->widget()->setFont(sized(font(), settings.fontSize));
    if (settings.fontSize != m_cardFontSize) {
        // The cards' code rendering takes the size at creation.
        m_cardFontSize = settings.fontSize;
        // Deleting a frame also deletes its child card.
        for (const Shown &shown : std::as_const(m_shown))
            delete shown.frame;
        m_shown.clear();
        refreshCards();
    }
    // A white background at the settings' opacity, written as #AARRGGBB. For example, opacity 1
    // gives "#ffffffff".
    QColor background(Qt::white);
    background.setAlphaF(settings.textBackgroundOpacity());
    for (const Shown &shown : std::as_const(m_shown))
        shown.frame->setStyleSheet(
            QStringLiteral("#insightCardFrame { background: %1; }").arg(background.name(QColor::HexArgb)));
}

void InsightColumn::refreshCards()
{
    if (!m_model)
        return;
    const QList<InsightEntry> entries = m_model->entries();
    // Cards that still show the same entry at the same place stay; the rest is rebuilt.
    qsizetype same = 0;
    while (same < m_shown.size() && same < entries.size() && m_shown[same].entry == entries[same])
        ++same;
    while (m_shown.size() > same)
        delete m_shown.takeLast().frame;
    QColor background(Qt::white);
    background.setAlphaF(m_model->settings().textBackgroundOpacity());
    for (qsizetype i = same; i < entries.size(); ++i) {
        auto *frame = new QWidget(m_scroll->widget());
        frame->setObjectName(QStringLiteral("insightCardFrame"));
        frame->setAttribute(Qt::WA_StyledBackground);
        frame->setStyleSheet(
            QStringLiteral("#insightCardFrame { background: %1; }").arg(background.name(QColor::HexArgb)));
        auto *inset = new QVBoxLayout(frame);
        inset->setContentsMargins(8, 8, 8, 8);
        auto *card = new InsightCard(entries[i], m_cardFontSize, m_opener, frame);
        inset->addWidget(card);
        // Index i follows the kept frames, so the new cards stay in entry order and ahead of the
        // draft.
        m_list->insertWidget(static_cast<int>(i), frame);
        m_shown.append({entries[i], frame, card});
    }
}

void InsightColumn::refreshDraft()
{
    if (!m_model)
        return;
    const QString draft = m_model->draft();
    m_draftText->setText(draft);
    // The draft block is hidden whenever the draft is empty.
    m_draft->setVisible(!draft.isEmpty());
}

void InsightColumn::refreshStatus()
{
    if (!m_model)
        return;
    m_status->setText(m_model->status());
}

} // namespace brivane

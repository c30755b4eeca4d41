/*
 * Builds the Explore page from ExploreBrowser's state as one of three pages: the bookshelf when no
 * pack is selected, the contents of the selected pack, or the reader of the open topic. Each
 * browser change signal goes to schedule(), which folds any burst of changes into one zero-delay
 * redraw(). redraw() deletes the previous page and status widgets and builds fresh ones above a
 * trailing stretch. The search field and the open article are the only widgets carried across
 * redraws: they are parked on the view before the old page dies, then claimed by the new page.
 * Controls call browser actions, the prepare buttons emit prepareRequested, and source links go
 * through safeUrl before the opener.
 */
#include "app/knowledge/ExploreView.h"

#include "app/kit/WorkspaceArticle.h"
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/kit/WorkspaceCard.h"
#include "app/kit/WorkspaceColumns.h"
#include "app/kit/WorkspaceEmpty.h"
#include "app/kit/WorkspaceFieldStyle.h"
#include "app/kit/WorkspaceFilterStyle.h"
#include "app/kit/WorkspaceFlow.h"
#include "app/kit/WorkspaceGallery.h"
#include "app/kit/WorkspaceHeading.h"
#include "app/kit/WorkspaceLinkStyle.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/kit/WorkspaceTag.h"
#include "app/kit/WorkspaceText.h"
#include "app/knowledge/ExploreBrowser.h"
#include "app/knowledge/ExplorePages.h"
#include "app/knowledge/ExploreShelf.h"
#include "app/look/LiteralMnemonic.h"
#include "app/look/SymbolIcon.h"
#include "core/network/SafeUrl.h"
#include "platform/system/UrlOpener.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Spacing between the blocks of every page, of the view's own column and of the status area.
constexpr int pageSpacing = 26;
// Widest the reader page may grow, so the article keeps a readable line length on wide windows.
constexpr int readerWidth = 800;

// New kit text widget with no parent; whichever layout it is added to gives it an owner. Weight
// and tracking default to a normal, untracked font.
WorkspaceText *text(
    const QString &value, int size, const QColor &colour, QFont::Weight weight = QFont::Normal, double tracking = 0)
{
    return new WorkspaceText(value, WorkspaceStyle::font(size, weight, tracking), colour);
}

// Secondary text in the kit's muted colour, 13 by default; callers pass 14 for status lines and
// previews.
WorkspaceText *muted(const QString &value, int size = 13)
{
    return text(value, size, WorkspaceStyle::muted());
}

// Titles may be outside text ("R&D"): an "&" shows as written.
QPushButton *linkButton(const QString &title)
{
    auto *button = new QPushButton(literalMnemonic(title));
    WorkspaceLinkStyle::apply(button);
    // A fixed policy keeps the button at its label's width instead of stretching across the
    // column.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QPushButton *primaryButton(const QString &title)
{
    auto *button = new QPushButton(literalMnemonic(title));
    // Styled with true as its first field, as the selected section button is in addSectionButtons,
    // so it stands out from the link buttons.
    WorkspaceButtonStyle {true, std::nullopt}.apply(button);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// Installs an equal margin on all four sides, so callers pass one number for the inner padding of
// cards and panels.
QVBoxLayout *column(QWidget *widget, int spacing, int margin = 0)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

// A clickable area holding a layout of its own: a plain-style button, optionally on a
// filled rounded rectangle with a line border.
class Pressable final : public QAbstractButton
{
public:
    Pressable(std::optional<QColor> fill, int radius, bool border)
        : m_fill(fill)
        , m_radius(radius)
        , m_border(border)
    {
        // Horizontally expanding and vertically minimal, so a card fills the column's width and is
        // only as tall as its contents.
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    }

    // QAbstractButton has no size of its own, so every size query goes to the layout installed on
    // the button; with no layout the hints are empty and heightForWidth reports -1.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }
    // Forwarding height-for-width lets wrapped text inside a card grow the card's height as the
    // column narrows.
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout() ? layout()->totalHeightForWidth(width) : -1; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Pressed feedback dims only what this painter draws, the fill and border; children paint
        // on their own, so a row with neither fill nor border shows no pressed change.
        painter.setOpacity(isDown() ? 0.7 : 1.0);
        if (m_fill || m_border) {
            painter.setPen(m_border ? QPen(WorkspaceStyle::line(), 1) : Qt::NoPen);
            painter.setBrush(m_fill ? QBrush(*m_fill) : Qt::NoBrush);
            // Insetting by half a pixel puts the 1-pixel pen on pixel centres, so the border isn't
            // clipped at the widget's edges.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
        }
    }

private:
    std::optional<QColor> m_fill;
    int m_radius;
    bool m_border;
};

// A filled rounded panel, optionally bordered, with an optional band of another fill on top.
class Panel final : public QWidget
{
public:
    Panel(QColor fill, int radius, bool border)
        : m_fill(fill)
        , m_radius(radius)
        , m_border(border)
    {
        // Same policy as Pressable: full column width, height taken from the layout.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    }

    // The top band (a child widget) is painted in `band`, clipped to the panel's corners.
    void setBand(QWidget *widget, QColor band)
    {
        // The widget must be a child laid out inside this panel, since its geometry is read in the
        // panel's coordinates when painting.
        m_bandWidget = widget;
        m_band = band;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(shape, m_radius, m_radius);
        // Order matters: fill first, then the band over it, then the border last so the band never
        // covers the outline.
        painter.fillPath(path, m_fill);
        if (m_bandWidget) {
            painter.save();
            // Clipping to the rounded path keeps the band's square corners inside the panel's
            // rounded top.
            painter.setClipPath(path);
            // QRect::bottom() is inclusive, hence the +1. A band whose bottom is at y=95 is filled
            // over 96 rows, from 0 through 95, across the full width.
            painter.fillRect(QRectF(0, 0, width(), m_bandWidget->geometry().bottom() + 1), m_band);
            painter.restore();
        }
        if (m_border) {
            painter.setPen(QPen(WorkspaceStyle::line(), 1));
            painter.drawPath(path);
        }
    }

private:
    QColor m_fill;
    int m_radius;
    bool m_border;
    // Becomes null if the band widget is deleted, and painting then skips the band.
    QPointer<QWidget> m_bandWidget;
    QColor m_band;
};

// A 1-pixel rule in the kit's line colour, drawn through a style sheet so it works as an ordinary
// layout item.
QWidget *divider()
{
    auto *line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(WorkspaceStyle::css(WorkspaceStyle::line())));
    return line;
}

QWidget *busy(const QString &label, int size)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *bar = new QProgressBar;
    // A range of 0 to 0 turns QProgressBar into an indeterminate busy indicator; the label also
    // serves as its accessible name.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(60, 6);
    bar->setAccessibleName(label);
    layout->addWidget(bar);
    layout->addWidget(muted(label, size));
    // The stretch keeps the bar and label packed at the left.
    layout->addStretch();
    return row;
}

// A text of the reader's trail, on the baseline of the link buttons beside it (their
// label has 4 of padding above and below).
QWidget *trailText(const QString &value)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(muted(value));
    // Fixed, so the flow places it at its natural width beside the link buttons.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

QWidget *flowOf(const QList<QWidget *> &items, double spacing)
{
    auto *host = new QWidget;
    // The items are placed in a wrapping flow with the given gap, so a long trail or tag list
    // continues on the next line.
    auto *flow = new WorkspaceFlow(spacing, host);
    for (QWidget *item : items)
        flow->addWidget(item);
    host->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return host;
}

// A labelled picker of the shelf filters.
QWidget *picker(const QString &label, const QList<ExploreShelf::Choice> &choices, const QString &value,
    QObject *context, std::function<void(const QString &)> choose)
{
    auto *box = new QWidget;
    QVBoxLayout *layout = column(box, 8);
    layout->addWidget(text(label, 14, WorkspaceStyle::ink(), QFont::Medium));
    auto *combo = new QComboBox;
    combo->setAccessibleName(label);
    for (const ExploreShelf::Choice &choice : choices)
        combo->addItem(choice.label, choice.value);
    // findData gives -1 when `value` is not among the choices; clamping to 0 then shows the first
    // entry, the all-values choice both pickers start with.
    combo->setCurrentIndex(std::max(0, combo->findData(value)));
    combo->setStyleSheet(
        QStringLiteral("QComboBox { background: %1; border: 1px solid %2; border-radius: 7px; "
                       "padding: 10px; color: %3; font-size: 14px; } "
                       "QComboBox::drop-down { border: none; width: 24px; }")
            .arg(WorkspaceStyle::css(WorkspaceStyle::white()), WorkspaceStyle::css(WorkspaceStyle::line()),
                WorkspaceStyle::css(WorkspaceStyle::ink())));
    // activated fires only on a user's choice, not on setCurrentIndex, so showing the current
    // value never calls `choose`. The connection ends when `context` is destroyed.
    QObject::connect(combo, &QComboBox::activated, context,
        [combo, choose](int index) { choose(combo->itemData(index).toString()); });
    layout->addWidget(combo);
    return box;
}

// The editor's notes behind a disclosure link, closed at first.
QWidget *editorNotes(const QString &editorNote, bool translated)
{
    auto *notes = new QWidget;
    QVBoxLayout *notesLayout = column(notes, 8);
    // Computed once and captured, so both arrow states show the same escaped title.
    const QString title = literalMnemonic(ExplorePages::editorNotesTitle(translated));
    auto *toggle = new QPushButton(QStringLiteral("▸ ") + title);
    WorkspaceLinkStyle::apply(toggle);
    toggle->setCheckable(true);
    toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The accessible description mirrors the arrow, so screen readers hear the open or closed
    // state.
    toggle->setAccessibleDescription(QStringLiteral("Collapsed"));
    WorkspaceText *note = muted(editorNote);
    // Every call builds the notes closed, so each redraw of the reader shows them collapsed.
    note->hide();
    // Tied to `note`, so the connection goes away with the notes when the page is rebuilt.
    QObject::connect(toggle, &QPushButton::toggled, note, [toggle, note, title](bool open) {
        note->setVisible(open);
        toggle->setText((open ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) + title);
        toggle->setAccessibleDescription(open ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    });
    notesLayout->addWidget(toggle);
    notesLayout->addWidget(note);
    return notes;
}

} // namespace

ExploreView::ExploreView(ExploreBrowser *browser, UrlOpener *opener, QWidget *parent)
    : QWidget(parent)
    , m_browser(browser)
    , m_opener(opener)
    , m_search(new QLineEdit(this))
{
    // The object-name selector confines the paper background to the view itself, rather than every
    // child widget.
    setObjectName(QStringLiteral("explore"));
    setStyleSheet(
        QStringLiteral("QWidget#explore { background: %1; }").arg(WorkspaceStyle::css(WorkspaceStyle::paper())));
    // The workspace's page area scrolls and pads the page.
    m_column = column(this, pageSpacing);
    // The stretch stays last. The page is inserted at index 0 and the status at 1, so both sit at
    // the top with the stretch taking the leftover height.
    m_column->addStretch();

    // The search field lives as long as the page, so typing keeps its focus across redraws.
    m_search->setPlaceholderText(QStringLiteral("Search shared knowledge…"));
    m_search->setAccessibleName(QStringLiteral("Search shared knowledge"));
    WorkspaceFieldStyle::apply(m_search);
    // Hidden until addSearch places it on a bookshelf page; the contents and reader pages never
    // show it.
    m_search->hide();
    // textEdited fires only on user edits, not on setText, so syncing the field from the browser
    // in addSearch does not call setQuery again.
    connect(m_search, &QLineEdit::textEdited, m_browser, [this](const QString &query) { m_browser->setQuery(query); });

    // Every state signal goes to schedule(), so a burst of changes in one turn of the event loop
    // costs a single redraw.
    for (auto signal : {&ExploreBrowser::readingLanguageChanged, &ExploreBrowser::sectionChanged,
             &ExploreBrowser::roleChanged, &ExploreBrowser::domainChanged, &ExploreBrowser::packsChanged,
             &ExploreBrowser::selectedChanged, &ExploreBrowser::topicChanged, &ExploreBrowser::articlesChanged,
             &ExploreBrowser::queryChanged, &ExploreBrowser::hitsChanged, &ExploreBrowser::searchingChanged,
             &ExploreBrowser::loadingChanged, &ExploreBrowser::messageChanged})
        connect(m_browser, signal, this, &ExploreView::schedule);
    // The first page is drawn at once, without waiting for a browser signal.
    redraw();
}

void ExploreView::schedule()
{
    // At most one timer is pending at a time; further changes before it fires are covered by that
    // one redraw.
    if (m_scheduled)
        return;
    m_scheduled = true;
    // A zero timeout runs on the next turn of the event loop. With `this` as context, the timer is
    // dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // A direct redraw() call in between clears the flag, and the queued call then does
        // nothing.
        if (m_scheduled)
            redraw();
    });
}

void ExploreView::redraw()
{
    // Cleared first, so a change signalled while building the page schedules a new redraw.
    m_scheduled = false;
    // Kept across redraws: the search field, and the article while its topic and language stay.
    m_search->setParent(this);
    m_search->hide();
    if (m_article)
        m_article->setParent(this), m_article->hide();
    // Deleting null does nothing on the first draw. A deleted widget also leaves m_column.
    delete m_page;
    delete m_status;

    // No selected pack gives the bookshelf; a pack without a topic gives its contents; a pack with
    // a topic gives the reader.
    if (!m_browser->selected())
        m_page = bookshelf();
    else if (!m_browser->topic())
        m_page = contents(*m_browser->selected());
    else
        m_page = reader(*m_browser->topic(), *m_browser->selected());
    // Only addArticle moves the article onto the new page. One still parented to the view was not
    // claimed, for example after leaving the reader for the contents, so it is deleted and the
    // next opened topic starts fresh.
    if (m_article && m_article->parent() == this) {
        delete m_article;
        m_articleIdentity.clear();
    }
    // Index 0 keeps the page above the status area and the stretch.
    m_column->insertWidget(0, m_page);
    m_page->show();

    // Below the page: the loading indicator and the browser's message, each only when present.
    m_status = new QWidget;
    QVBoxLayout *status = column(m_status, pageSpacing);
    if (m_browser->loading())
        status->addWidget(busy(QStringLiteral("Loading…"), 14));
    if (!m_browser->message().isEmpty())
        status->addWidget(muted(m_browser->message(), 14));
    m_column->insertWidget(1, m_status);
    // Hidden when empty, so the column adds no spacing gap for it.
    m_status->setVisible(status->count() > 0);
}

QWidget *ExploreView::languagePicker()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(muted(QStringLiteral("Reading language")), 0, Qt::AlignVCenter);
    auto *segments = new QWidget;
    // Fixed width shared equally by the two expanding buttons, so the segments stay the same size
    // in both languages.
    segments->setFixedWidth(180);
    segments->setAccessibleName(QStringLiteral("Reading language"));
    auto *segmentsLayout = new QHBoxLayout(segments);
    segmentsLayout->setContentsMargins(0, 0, 0, 0);
    segmentsLayout->setSpacing(0);
    for (const auto &[value, label] : {std::pair {QStringLiteral("en"), QStringLiteral("English")},
             std::pair {ExplorePages::chinese, QStringLiteral("中文")}}) {
        auto *button = new QPushButton(label);
        // The current language is both styled as selected and checked. A click only asks the
        // browser to change language, and the next redraw rebuilds both states.
        WorkspaceFilterStyle {m_browser->readingLanguage() == value}.apply(button);
        button->setCheckable(true);
        button->setChecked(m_browser->readingLanguage() == value);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // `value` is captured by value, since the pair list only exists during the loop.
        connect(button, &QPushButton::clicked, m_browser, [this, value] { m_browser->setReadingLanguage(value); });
        segmentsLayout->addWidget(button);
    }
    layout->addWidget(segments, 0, Qt::AlignVCenter);
    layout->addStretch();
    return row;
}

QWidget *ExploreView::bookshelf()
{
    auto *page = new QWidget;
    QVBoxLayout *layout = column(page, pageSpacing);

    // Added top to bottom in this order; addSearch needs `page` because the kept search field must
    // become its child.
    addShelfHeader(layout);
    layout->addWidget(languagePicker());
    addSectionButtons(layout);
    addShelfFilters(layout);
    addSearch(page, layout);
    addPackGallery(layout);
    return page;
}

// The heading with the refresh button.
void ExploreView::addShelfHeader(QVBoxLayout *layout)
{
    auto *top = new QHBoxLayout;
    // The heading takes the row's stretch, keeping the refresh button at the right edge.
    top->addWidget(new WorkspaceHeading(QStringLiteral("KNOWLEDGE FOR YOUR NEXT STEP"), QStringLiteral("Explore"),
                       QStringLiteral("Build your foundations. Get to know a role. Bring your own experience.")),
        1, Qt::AlignTop);
    QPushButton *refresh = linkButton(QString());
    // The symbol can produce a null icon, checked on the next line; the text glyph then stands in
    // so the button is never blank.
    refresh->setIcon(QIcon(tintedSymbol(QStringLiteral("arrow.clockwise"), 16, WorkspaceStyle::accent())));
    if (refresh->icon().isNull())
        refresh->setText(QStringLiteral("↻"));
    refresh->setToolTip(QStringLiteral("Refresh collections"));
    refresh->setAccessibleName(QStringLiteral("Refresh collections"));
    connect(refresh, &QPushButton::clicked, m_browser, [this] { m_browser->refresh(); });
    top->addWidget(refresh, 0, Qt::AlignTop);
    layout->addLayout(top);
}

void ExploreView::addSectionButtons(QVBoxLayout *layout)
{
    auto *sections = new QHBoxLayout;
    sections->setSpacing(12);
    for (const auto &[value, label] : {std::pair {ExploreShelf::core, QStringLiteral("Core skills")},
             std::pair {ExploreShelf::company, QStringLiteral("Company guides")}}) {
        auto *button = new QPushButton(label);
        // The current section's button is styled as selected; clicking either one asks the browser
        // to switch.
        WorkspaceButtonStyle {m_browser->section() == value, std::nullopt}.apply(button);
        connect(button, &QPushButton::clicked, m_browser, [this, value] { m_browser->chooseSection(value); });
        sections->addWidget(button);
    }
    sections->addStretch();
    layout->addLayout(sections);
}

// The role and domain pickers.
void ExploreView::addShelfFilters(QVBoxLayout *layout)
{
    auto *filters = new QWidget;
    // Capped width keeps the two equal-share pickers from spanning a wide window.
    filters->setMaximumWidth(620);
    auto *filtersLayout = new QHBoxLayout(filters);
    filtersLayout->setContentsMargins(0, 0, 0, 0);
    filtersLayout->setSpacing(16);
    // Aligning the pickers to the bottom keeps the two combo boxes level.
    filtersLayout->addWidget(picker(QStringLiteral("Role"), ExploreShelf::roleChoices(), m_browser->role(), m_browser,
                                 [this](const QString &role) { m_browser->setRole(role); }),
        1, Qt::AlignBottom);
    // The empty value stands for every domain, like the role picker's leading entry; picker()
    // falls back to it when the current domain is not listed.
    QList<ExploreShelf::Choice> domains {{QString(), QStringLiteral("All domains")}};
    domains += m_browser->domainChoices();
    filtersLayout->addWidget(picker(QStringLiteral("Domain"), domains, m_browser->domain(), m_browser,
                                 [this](const QString &domain) { m_browser->setDomain(domain); }),
        1, Qt::AlignBottom);
    layout->addWidget(filters);
}

// The kept search field and what the search found.
void ExploreView::addSearch(QWidget *page, QVBoxLayout *layout)
{
    // Set only when it differs, since setText would reset the cursor and selection of the focused
    // field on every redraw while typing.
    if (m_search->text() != m_browser->query())
        m_search->setText(m_browser->query());
    // The page owns the field while shown; the next redraw moves it back to the view before
    // deleting this page.
    m_search->setParent(page);
    m_search->show();
    layout->addWidget(m_search);

    if (m_browser->searching())
        layout->addWidget(busy(QStringLiteral("Searching shared knowledge…"), 13));
    // Whether to say nothing matched depends on the query, whether a search is running and the hit
    // count.
    if (ExplorePages::showsNoMatch(m_browser->query(), m_browser->searching(), m_browser->hits().size()))
        layout->addWidget(muted(ExplorePages::noMatchText, 14));
    // One card per hit, in the browser's order. The hit is copied into the lambda, so the card
    // keeps working after the browser's hit list changes.
    for (const SharedKnowledgeHit &hit : m_browser->hits()) {
        auto *card = new Pressable(WorkspaceStyle::white(), 10, true);
        QVBoxLayout *cardLayout = column(card, 10, 22);
        cardLayout->addWidget(text(hit.pack_title, 12, WorkspaceStyle::accent()));
        cardLayout->addWidget(text(hit.title, 19, WorkspaceStyle::ink(), QFont::DemiBold));
        WorkspaceText *preview = muted(ExplorePages::hitPreview(hit.body), 14);
        // Previews stop at three lines, so long bodies keep cards of similar height.
        preview->setMaximumLines(3);
        cardLayout->addWidget(preview);
        cardLayout->addWidget(text(QStringLiteral("Read full topic →"), 13, WorkspaceStyle::accent()));
        card->setAccessibleName(hit.title);
        connect(card, &QAbstractButton::clicked, m_browser, [this, hit] { m_browser->openHit(hit); });
        layout->addWidget(card);
    }
    layout->addWidget(muted(QStringLiteral("Search covers all published topics. Collection filters help you browse; "
                                           "live conversations still search the full library.")));
}

// The section's packs as cards, or the empty shelf.
void ExploreView::addPackGallery(QVBoxLayout *layout)
{
    layout->addWidget(
        text(ExplorePages::sectionTitle(m_browser->section()), 24, WorkspaceStyle::ink(), QFont::DemiBold));
    QList<QWidget *> cards;
    // Cards follow the browser's filtered packs in their order; each pack is copied into its click
    // handler.
    for (const SharedPack &pack : m_browser->visiblePacks()) {
        auto *card = new WorkspaceCard(ExplorePages::cardCategory(pack), pack.title, pack.description,
            ExplorePages::cardFooter(pack, WorkspaceStyle::date(pack.updated_at)));
        connect(card, &WorkspaceCard::clicked, m_browser, [this, pack] { m_browser->openPack(pack); });
        cards.append(card);
    }
    // The gallery is added only when there are cards. The empty-shelf notice is decided
    // separately, from the card count, the loading state and the message.
    if (!cards.isEmpty())
        layout->addWidget(new WorkspaceGallery(cards));
    if (ExplorePages::showsEmptyShelf(cards.size(), m_browser->loading(), m_browser->message())) {
        auto *empty = new WorkspaceEmpty(QStringLiteral("No collections match yet"),
            QStringLiteral("Try another role or domain, or clear your filters."));
        empty->setSymbol(QStringLiteral("books.vertical"));
        layout->addWidget(empty);
        // Offered only with the empty notice, as the way out of filters that match nothing.
        QPushButton *clear = linkButton(QStringLiteral("Clear filters"));
        connect(clear, &QPushButton::clicked, m_browser, [this] { m_browser->clearFilters(); });
        layout->addWidget(clear);
    }
}

QWidget *ExploreView::contents(const SharedPack &pack)
{
    auto *page = new QWidget;
    QVBoxLayout *layout = column(page, pageSpacing);
    QPushButton *back = linkButton(QStringLiteral("← Explore"));
    connect(back, &QPushButton::clicked, m_browser, [this] { m_browser->closePack(); });
    layout->addWidget(back);
    layout->addWidget(new WorkspaceHeading(QStringLiteral("THE BOOKSHELF"), pack.title, pack.description));
    if (ExplorePages::offersPrepare(pack)) {
        QPushButton *prepare = primaryButton(QStringLiteral("Prepare my materials →"));
        connect(prepare, &QPushButton::clicked, this, &ExploreView::prepareRequested);
        layout->addWidget(prepare);
    }
    layout->addWidget(muted(ExplorePages::packFacts(pack)));
    // Read once, so the chapters, topics, counts and heading all use the same language.
    const QString language = m_browser->readingLanguage();
    const QList<SharedChapter> chapters = ExplorePages::chapters(m_browser->articles(), language);
    // Counts the chapters in the reading language against all articles of the pack.
    layout->addWidget(muted(ExplorePages::countsLine(chapters.size(), m_browser->articles().size()), 14));
    layout->addWidget(languagePicker());
    layout->addWidget(text(ExplorePages::contentsTitle(language), 24, WorkspaceStyle::ink(), QFont::DemiBold));

    for (const SharedChapter &chapter : chapters) {
        // Each chapter is one bordered panel: a tinted band with the number and title, then a
        // divider and an entry for each of its topics.
        auto *block = new Panel(WorkspaceStyle::white(), 12, true);
        QVBoxLayout *blockLayout = column(block, 0);
        auto *band = new QWidget;
        auto *bandLayout = new QHBoxLayout(band);
        bandLayout->setContentsMargins(22, 22, 22, 22);
        bandLayout->setSpacing(16);
        bandLayout->addWidget(
            text(ExplorePages::chapterNumber(chapter.position), 32, WorkspaceStyle::accent(), QFont::DemiBold), 0,
            Qt::AlignVCenter);
        auto *names = new QVBoxLayout;
        names->setSpacing(6);
        names->addWidget(text(QStringLiteral("CHAPTER"), 11, WorkspaceStyle::ink(), QFont::Bold, 1.4));
        names->addWidget(text(chapter.title, 23, WorkspaceStyle::ink(), QFont::DemiBold));
        bandLayout->addLayout(names, 1);
        blockLayout->addWidget(band);
        // Called after the band is added to the panel's layout; the band's laid-out geometry sets
        // how far the tint reaches.
        block->setBand(band, WorkspaceStyle::tint());

        // A divider goes before every topic, including the first, so the band is ruled off from
        // the list below it.
        for (const SharedArticle &topic : ExplorePages::topicsOf(m_browser->articles(), language, chapter.slug)) {
            blockLayout->addWidget(divider());
            auto *entry = new QWidget;
            QVBoxLayout *entryLayout = column(entry, 16, 24);
            // The pressable row holds only the number, titles and arrow. Tags sit outside it, so
            // clicking a tag searches instead of opening the topic.
            auto *row = new Pressable(std::nullopt, 0, false);
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(16);
            const std::optional<SharedTopicMetadata> &metadata = topic.metadata;
            // The number and summary are shown only when the metadata has them; a summary stops at
            // three lines.
            if (metadata && metadata->number)
                rowLayout->addWidget(muted(*metadata->number), 0, Qt::AlignTop);
            auto *titles = new QVBoxLayout;
            titles->setSpacing(8);
            titles->addWidget(text(topic.title, 21, WorkspaceStyle::ink(), QFont::DemiBold));
            if (metadata && metadata->summary) {
                WorkspaceText *summary = muted(*metadata->summary, 14);
                summary->setMaximumLines(3);
                titles->addWidget(summary);
            }
            rowLayout->addLayout(titles, 1);
            rowLayout->addWidget(text(QStringLiteral("→"), 18, WorkspaceStyle::accent()), 0, Qt::AlignTop);
            row->setAccessibleName(topic.title);
            // The topic is copied into the handler, so the row stays valid after the browser's
            // article list is replaced.
            connect(row, &QAbstractButton::clicked, m_browser, [this, topic] { m_browser->openTopic(topic); });
            entryLayout->addWidget(row);
            entryLayout->addWidget(tags(topic));
            blockLayout->addWidget(entry);
        }
        layout->addWidget(block);
    }
    return page;
}

QWidget *ExploreView::tags(const SharedArticle &topic)
{
    QList<QWidget *> chips;
    // Difficulty is a plain tag, while each listed tag is a button that searches for that tag.
    // Without metadata the flow is empty.
    if (topic.metadata && topic.metadata->difficulty)
        chips.append(new WorkspaceTag(*topic.metadata->difficulty));
    if (topic.metadata && topic.metadata->tags)
        for (const QString &tag : *topic.metadata->tags) {
            auto *button = new Pressable(std::nullopt, 0, false);
            // The layout installed on the button gives Pressable its size hints; the fixed policy
            // keeps each chip at the tag's width in the flow.
            column(button, 0)->addWidget(new WorkspaceTag(tag));
            button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            button->setAccessibleName(tag);
            connect(button, &QAbstractButton::clicked, m_browser, [this, tag] { m_browser->searchTag(tag); });
            chips.append(button);
        }
    return flowOf(chips, 8);
}

QWidget *ExploreView::reader(const SharedArticle &raw, const SharedPack &pack)
{
    const QString language = m_browser->readingLanguage();
    // `topic` is the article in the reading language and is used for display; `raw` is kept for
    // the translated check, the English-only notice and the article identity.
    const SharedArticle topic = raw.localized(language);
    const bool translated = ExplorePages::translated(raw, language);
    auto *page = new QWidget;
    page->setMaximumWidth(readerWidth);
    QVBoxLayout *layout = column(page, pageSpacing);

    addTrail(layout, topic, pack);
    layout->addWidget(languagePicker());
    if (ExplorePages::showsEnglishOnlyNotice(raw, language))
        layout->addWidget(muted(ExplorePages::englishOnlyNotice));
    addTopicHeading(layout, topic, translated);
    // The article must be claimed by this page, so `page` is passed for the reparenting that
    // redraw relies on.
    addArticle(page, layout, raw, topic, language);
    addRelated(layout, topic);
    addReaderFooter(layout, topic, pack);
    return page;
}

// Explore / pack / chapter.
void ExploreView::addTrail(QVBoxLayout *layout, const SharedArticle &topic, const SharedPack &pack)
{
    QPushButton *explore = linkButton(QStringLiteral("Explore"));
    // "Explore" closes the reader back to the bookshelf, while the pack title only closes the
    // topic back to the pack's contents.
    connect(explore, &QPushButton::clicked, m_browser, [this] { m_browser->closeReader(); });
    QPushButton *packButton = linkButton(pack.title);
    connect(packButton, &QPushButton::clicked, m_browser, [this] { m_browser->closeTopic(); });
    QList<QWidget *> trail {explore, trailText(QStringLiteral("/")), packButton};
    // The chapter is appended only when the topic has one; otherwise the trail ends at the pack.
    if (const auto chapter = ExplorePages::trailChapter(topic))
        trail.append(trailText(*chapter));
    layout->addWidget(flowOf(trail, 8));
}

// The heading, the facts, the tags, the provenance and the editor's notes.
void ExploreView::addTopicHeading(QVBoxLayout *layout, const SharedArticle &topic, bool translated)
{
    const std::optional<SharedTopicMetadata> &metadata = topic.metadata;
    layout->addWidget(new WorkspaceHeading(
        ExplorePages::eyebrow(topic), topic.title, metadata && metadata->summary ? *metadata->summary : QString()));
    layout->addWidget(muted(ExplorePages::factsLine(topic, translated)));
    layout->addWidget(tags(topic));
    if (const auto provenance = ExplorePages::provenanceLine(topic))
        layout->addWidget(muted(*provenance));
    // Editor notes appear only when the metadata has a note; `translated` picks their title.
    if (metadata && metadata->editor_note)
        layout->addWidget(editorNotes(*metadata->editor_note, translated));
}

// The body starts afresh (analysis hidden) for another topic or reading language.
void ExploreView::addArticle(
    QWidget *page, QVBoxLayout *layout, const SharedArticle &raw, const SharedArticle &topic, const QString &language)
{
    // The identity is derived from the untranslated article and the language, so either a new
    // topic or a language switch builds a new body.
    const QString identity = ExplorePages::articleIdentity(raw, language);
    // With the same identity the existing widget is reused, keeping its reveal state across
    // redraws caused by other changes.
    if (!m_article || identity != m_articleIdentity) {
        delete m_article;
        m_article = new WorkspaceArticle(topic.readingBody(), m_opener);
        m_articleIdentity = identity;
    }
    // Moving it onto the page marks it as claimed, so redraw's stale-article check leaves it
    // alone.
    m_article->setParent(page);
    m_article->show();
    layout->addWidget(m_article);
}

void ExploreView::addRelated(QVBoxLayout *layout, const SharedArticle &topic)
{
    const std::optional<SharedTopicMetadata> &metadata = topic.metadata;
    // The panel appears only for a non-empty related list; each link copies its entry into the
    // handler.
    if (metadata && metadata->related && !metadata->related->isEmpty()) {
        auto *panel = new Panel(WorkspaceStyle::tint(), 12, false);
        QVBoxLayout *panelLayout = column(panel, 12, 20);
        panelLayout->addWidget(text(QStringLiteral("Related knowledge"), 14, WorkspaceStyle::ink(), QFont::DemiBold));
        for (const SharedRelated &related : *metadata->related) {
            QPushButton *link = linkButton(ExplorePages::relatedTitle(related));
            connect(link, &QPushButton::clicked, m_browser, [this, related] { m_browser->openRelated(related); });
            panelLayout->addWidget(link);
        }
        layout->addWidget(panel);
    }
}

// Prepare, the source and attribution, and the way back.
void ExploreView::addReaderFooter(QVBoxLayout *layout, const SharedArticle &topic, const SharedPack &pack)
{
    // Same condition and signal as on the contents page, so both pages offer preparing for the
    // same packs.
    if (ExplorePages::offersPrepare(pack)) {
        QPushButton *prepare = primaryButton(QStringLiteral("Prepare my materials →"));
        connect(prepare, &QPushButton::clicked, this, &ExploreView::prepareRequested);
        layout->addWidget(prepare);
    }
    layout->addWidget(divider());
    layout->addWidget(text(QStringLiteral("Source & attribution"), 18, WorkspaceStyle::ink(), QFont::DemiBold));
    layout->addWidget(muted(ExplorePages::attribution(topic, pack)));
    // The pack's licence text is shown as written, under the attribution.
    layout->addWidget(muted(pack.license));
    // The button appears only when ExplorePages allows a source link. The tooltip shows the
    // written address, and the click still goes through openLink's check.
    if (ExplorePages::sourceLink(topic)) {
        QPushButton *source = linkButton(QStringLiteral("Read the original article ↗"));
        // Copied before capture, so the handler does not depend on the article outliving the page.
        const QString written = topic.source_url;
        source->setToolTip(written);
        connect(source, &QPushButton::clicked, this, [this, written] { openLink(written); });
        layout->addWidget(source);
    }
    QPushButton *back = linkButton(QStringLiteral("← Back to contents"));
    connect(back, &QPushButton::clicked, m_browser, [this] { m_browser->closeTopic(); });
    layout->addWidget(back);
}

void ExploreView::openLink(const QString &text)
{
    // Nothing opens when safeUrl rejects the text or when no opener was given.
    if (const std::optional<QUrl> url = safeUrl(text); url && m_opener)
        m_opener->open(*url);
}

} // namespace brivane

/*
 * Lays out the readiness view on a painted rounded card. From top to bottom it holds the header,
 * the target picker bar, the target form, the busy line with the store's message, and the
 * checklist. Texts and request bodies come from PreparationChecklist, and the editing state lives
 * in m_view, which the form edits directly. refresh() re-reads the store's state, busy flag and
 * message and sets texts and visibility. rebuildChecklist() recreates the requirement rows on
 * every stateChanged, and m_expanded keeps the open rows by id across those rebuilds. Requests run
 * in static coroutines holding QPointers, so they finish safely even if the view is destroyed
 * first.
 */
#include "app/preparation/PreparationView.h"

#include "app/account/CloudAccount.h"
#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/kit/WorkspaceLinkStyle.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/kit/WorkspaceText.h"
#include "app/look/LiteralMnemonic.h"
#include "app/preparation/PickerCombo.h"
#include "app/preparation/PreparationChecklist.h"
#include "app/preparation/PreparationStore.h"
#include "app/preparation/PreparationTargetForm.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace brivane {

namespace {

// The card the checklist is drawn on.
const QColor cardFill(249, 252, 250);
constexpr int cardRadius = 16;
// Used as the layout's margins, so no child reaches into the rounded corners.
constexpr int cardPadding = 24;
// The gap between the view's parts and also between the checklist's parts.
constexpr int partSpacing = 22;

QLabel *mutedLabel(const QString &text, QWidget *parent, int size = 14)
{
    QLabel *label = plainLabel(text, parent, true);
    label->setFont(WorkspaceStyle::font(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(WorkspaceStyle::css(WorkspaceStyle::muted())));
    return label;
}

// The second arg(radius) runs after the first call has filled %1 to %3, so only %4 is left for it:
// ("QComboBox", 7) gives "... border-radius: 7px; }".
QString roundedBox(const QString &selector, int radius)
{
    return QStringLiteral("%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
        .arg(selector, WorkspaceStyle::css(WorkspaceStyle::white()), WorkspaceStyle::css(WorkspaceStyle::line()))
        .arg(radius);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(WorkspaceStyle::css(WorkspaceStyle::line())));
    return line;
}

} // namespace

PreparationView::PreparationView(
    PreparationStore *store, CloudAccount *account, MaterialAction onMaterial, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_account(account)
    , m_onMaterial(std::move(onMaterial))
{
    // The widgets are added in build order, and that order is the top-to-bottom order on screen.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    m_layout->setSpacing(partSpacing);

    buildHeader();
    buildTargetBar();
    m_form = new PreparationTargetForm(&m_view, this);
    m_layout->addWidget(m_form);
    buildProgress();
    buildChecklist();
    m_layout->addStretch(1);

    // The controls are connected before the first rebuild and refresh, so the initial state is
    // drawn with every handler in place.
    connectControls();
    rebuildChecklist();
    refresh();
}

void PreparationView::buildHeader()
{
    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(10);
    titles->addWidget(new WorkspaceText(
        PreparationChecklist::eyebrow, WorkspaceStyle::font(11, QFont::Bold, 1.7), WorkspaceStyle::ink(), this));
    titles->addWidget(new WorkspaceText(
        PreparationChecklist::title, WorkspaceStyle::font(24, QFont::DemiBold), WorkspaceStyle::ink(), this));
    m_subtitle = new WorkspaceText(QString(), WorkspaceStyle::font(14), WorkspaceStyle::muted(), this);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_newTarget = new QPushButton(QStringLiteral("New target"), this);
    WorkspaceButtonStyle {.primary = false, .labelWidth = std::nullopt}.apply(m_newTarget);
    header->addWidget(m_newTarget, 0, Qt::AlignVCenter);
    m_layout->addLayout(header);
}

void PreparationView::buildTargetBar()
{
    m_targetBar = new QWidget(this);
    auto *bar = new QHBoxLayout(m_targetBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(16);
    auto *pickerColumn = new QVBoxLayout;
    pickerColumn->setSpacing(8);
    QLabel *barHeading = plainLabel(QStringLiteral("Current target"), m_targetBar);
    barHeading->setFont(WorkspaceStyle::font(14, QFont::Medium));
    pickerColumn->addWidget(barHeading);
    m_targetPicker = new QComboBox(m_targetBar);
    m_targetPicker->setAccessibleName(QStringLiteral("Current target"));
    m_targetPicker->setStyleSheet(
        roundedBox(QStringLiteral("QComboBox"), 7) + QStringLiteral("QComboBox { padding: 12px; }"));
    pickerColumn->addWidget(m_targetPicker);
    bar->addLayout(pickerColumn, 1);
    m_editTarget = new QPushButton(QStringLiteral("Edit target"), m_targetBar);
    WorkspaceButtonStyle {.primary = false, .labelWidth = std::nullopt}.apply(m_editTarget);
    bar->addWidget(m_editTarget, 0, Qt::AlignBottom);
    m_layout->addWidget(m_targetBar);
}

// The progress line and the store's message.
void PreparationView::buildProgress()
{
    m_progress = new QWidget(this);
    auto *progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new QProgressBar(m_progress);
    // A 0–0 range makes QProgressBar show a busy indicator instead of a value.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 8);
    progress->addWidget(spinner);
    progress->addWidget(mutedLabel(PreparationChecklist::updating, m_progress));
    progress->addStretch(1);
    m_layout->addWidget(m_progress);
    m_message = mutedLabel(QString(), this);
    // The message can be selected, so a failure text can be copied.
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_layout->addWidget(m_message);
}

// The checklist's headline, coverage row and model notice stay; the requirement rows are
// rebuilt for every new state.
void PreparationView::buildChecklist()
{
    m_checklist = new QWidget(this);
    auto *checklist = new QVBoxLayout(m_checklist);
    checklist->setContentsMargins(0, 0, 0, 0);
    checklist->setSpacing(partSpacing);
    checklist->addWidget(mutedLabel(PreparationChecklist::headline, m_checklist, 12));
    auto *coverageRow = new QHBoxLayout;
    m_coverage = plainLabel(QString(), m_checklist);
    coverageRow->addWidget(m_coverage, 1);
    m_refresh = new QPushButton(QStringLiteral("Refresh"), m_checklist);
    WorkspaceLinkStyle::apply(m_refresh);
    coverageRow->addWidget(m_refresh);
    checklist->addLayout(coverageRow);
    m_modelNotice = mutedLabel(PreparationChecklist::modelMissing, m_checklist);
    checklist->addWidget(m_modelNotice);
    m_layout->addWidget(m_checklist);
}

void PreparationView::connectControls()
{
    // nullopt opens an empty form for a new target.
    connect(m_newTarget, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    connect(m_editTarget, &QPushButton::clicked, this, [this] {
        // The button is shown only with a current target, but the state is checked again before it
        // is read.
        if (m_store && PreparationChecklist::hasCurrentTarget(m_store->state()))
            edit(m_store->state()->target);
    });
    connect(m_targetPicker, &QComboBox::activated, this, [this] {
        const QString chosen = pickerValue(m_targetPicker);
        // An empty value means the chosen entry has no id, so nothing is sent.
        if (!chosen.isEmpty())
            send(PreparationAction::activate(chosen));
    });
    // Reloads with analysis, so unanalysed materials are worked through too.
    connect(m_refresh, &QPushButton::clicked, this, [this] { runLoad(m_store, m_account); });
    connect(m_form, &PreparationTargetForm::saveRequested, this, &PreparationView::saveTarget);
    connect(m_form, &PreparationTargetForm::cancelRequested, this, &PreparationView::cancelForm);

    // Without a store the view is still built, but it shows no target and no checklist.
    if (m_store) {
        connect(m_store, &PreparationStore::stateChanged, this, [this] {
            rebuildChecklist();
            refresh();
        });
        connect(m_store, &PreparationStore::busyChanged, this, &PreparationView::refresh);
        connect(m_store, &PreparationStore::messageChanged, this, &PreparationView::refresh);
    }
}

QWidget *PreparationView::requirementRow(const QString &requirementId) const
{
    if (!m_rows)
        return nullptr;
    // Only direct children of m_rows are searched. The dividers carry no requirementId, so their
    // invalid QVariant skips them.
    for (QWidget *row : m_rows->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QVariant id = row->property("requirementId");
        if (id.isValid() && id.toString() == requirementId)
            return row;
    }
    return nullptr;
}

void PreparationView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset puts the 1 px border on pixel centres, so its outer half is not clipped
    // at the widget's edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
    painter.fillPath(card, cardFill);
    painter.setPen(QPen(WorkspaceStyle::line(), 1));
    painter.drawPath(card);
}

void PreparationView::edit(const std::optional<PreparationTarget> &target)
{
    // m_view changes first, so the form loads the new texts and refresh() then sees `editing` set.
    m_view.edit(target);
    m_form->load();
    refresh();
}

void PreparationView::saveTarget()
{
    if (!m_view.canSave() || !m_store)
        return;
    // Built from the texts at the moment of the click.
    runSave(this, m_store, m_account, m_view.saveAction(m_store->state()));
}

void PreparationView::cancelForm()
{
    m_view.cancel();
    refresh();
}

void PreparationView::send(PreparationAction body)
{
    // The result is not awaited, and an empty MaterialAction means a material named in the reply
    // is ignored.
    runAction(m_store, m_account, std::move(body), {});
}

QCoro::Task<void> PreparationView::runAction(
    QPointer<PreparationStore> store, QPointer<CloudAccount> account, PreparationAction body, MaterialAction onMaterial)
{
    // Only the store and the account are needed, which is why the view may already be gone.
    if (!store || !account)
        co_return;
    // Analysis always follows an action sent from this view.
    auto call = store->action(std::move(body), account.data(), true);
    const std::optional<QString> material = co_await std::move(call);
    // Opening the new story happens even when the view has gone: the workspace does it.
    if (material && onMaterial)
        onMaterial(*material);
}

// Keeps the view only as a QPointer and tests it after the await, because the view may be
// destroyed while the action runs.
QCoro::Task<void> PreparationView::runSave(QPointer<PreparationView> view, QPointer<PreparationStore> store,
    QPointer<CloudAccount> account, PreparationAction body)
{
    if (!store || !account)
        co_return;
    auto call = store->action(std::move(body), account.data(), true);
    co_await std::move(call);
    if (!view || !store)
        co_return;
    // m_view receives whatever message the store holds once the action has returned.
    view->m_view.saved(store->message());
    view->refresh();
}

QCoro::Task<void> PreparationView::runLoad(QPointer<PreparationStore> store, QPointer<CloudAccount> account)
{
    if (!store || !account)
        co_return;
    auto loading = store->load(account.data(), true);
    co_await std::move(loading);
}

void PreparationView::refresh()
{
    // The empty optional lets the same code serve a missing store.
    const std::optional<PreparationState> none;
    const std::optional<PreparationState> &state = m_store ? m_store->state() : none;
    const bool busy = m_store && m_store->busy();
    const QString message = m_store ? m_store->message() : QString();
    const bool current = PreparationChecklist::hasCurrentTarget(state);

    m_subtitle->setText(PreparationChecklist::subtitle(state));
    m_targetBar->setVisible(current);
    if (current) {
        // The picker lists the saved targets and selects the current target's id.
        fillPicker(m_targetPicker, PreparationChecklist::targetEntries(*state), state->target->id);
    } else {
        // With no target the picker is emptied, so it holds no stale entries.
        fillPicker(m_targetPicker, {}, QString());
    }
    m_form->setVisible(PreparationChecklist::showsForm(m_view.editing, state));
    // The form's Cancel depends on the state alone, not on whether an edit is under way.
    m_form->setCancelShown(PreparationViewState::showsCancel(state));
    m_progress->setVisible(busy);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_checklist->setVisible(current);
    if (current) {
        m_coverage->setText(PreparationChecklist::coverage(*state));
        // The notice is updated only while the checklist is shown, because it sits inside it.
        m_modelNotice->setVisible(!state->model_available);
    }
    // Disabling the whole view while busy stops every control from sending, which the store would
    // refuse anyway.
    setEnabled(!busy);
}

void PreparationView::rebuildChecklist()
{
    // The cast relies on buildChecklist having given m_checklist a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(m_checklist->layout());
    // Everything after the headline, the coverage row and the model notice is a requirement
    // row; the old ones go once the current event is done.
    m_rows = nullptr;
    // Items 0 to 2 are the headline label, the coverage row and the model notice. The single rows
    // widget follows them and is what this loop removes.
    while (layout->count() > 3) {
        QLayoutItem *item = layout->takeAt(3);
        if (QWidget *widget = item->widget()) {
            // Hiding makes the old rows disappear at once, even though their deletion is deferred.
            widget->hide();
            widget->deleteLater();
        }
        // Deleting the layout item frees only its wrapper; the widget goes through deleteLater.
        delete item;
    }
    const std::optional<PreparationState> none;
    const std::optional<PreparationState> &state = m_store ? m_store->state() : none;
    if (!PreparationChecklist::hasCurrentTarget(state))
        return;
    auto *rows = new QWidget(m_checklist);
    m_rows = rows;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (const PreparationRequirement &item : state->requirements) {
        // Each requirement gets a divider above it, the first one included.
        rowsLayout->addWidget(divider(rows));
        rowsLayout->addWidget(requirement(item, *state, *state->target));
    }
    layout->addWidget(rows);
}

QWidget *PreparationView::requirement(
    const PreparationRequirement &item, const PreparationState &state, const PreparationTarget &target)
{
    // Rows are parented to the m_rows just created, which is also what requirementRow searches.
    auto *row = new QWidget(m_rows);
    // This id is what requirementRow matches.
    row->setProperty("requirementId", item.id);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 18, 0, 18);
    layout->setSpacing(0);

    QToolButton *toggle = addRequirementLabel(item, state, row, layout);

    auto *content = new QWidget(row);
    content->setObjectName(QStringLiteral("content"));
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 12, 0, 12);
    body->setSpacing(12);
    // The order inside a row is: prompt, one evidence card per match, link lines, manual link,
    // story button.
    body->addWidget(plainLabel(item.prompt, content, true));
    for (const PreparationMatch &match : PreparationChecklist::matchesOf(item.id, state))
        body->addWidget(evidenceCard(match, state, target, content));
    addLinkLines(item, state, target, content, body);
    addManualLink(item, state, target, content, body);
    addStoryButton(item, target, content, body);

    layout->addWidget(content);
    // The disclosure is bound only after the content is filled, and it sets the content's first
    // visibility.
    bindDisclosure(item.id, toggle, content);
    return row;
}

// The label: the disclosure control with the title, and the status at the trailing edge.
QToolButton *PreparationView::addRequirementLabel(
    const PreparationRequirement &item, const PreparationState &state, QWidget *row, QVBoxLayout *layout)
{
    auto *label = new QHBoxLayout;
    auto *toggle = new QToolButton(row);
    toggle->setObjectName(QStringLiteral("disclosure"));
    toggle->setCheckable(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setAutoRaise(true);
    // A tool button treats & in its text as a mnemonic marker, so the title is passed through
    // literalMnemonic first.
    toggle->setText(literalMnemonic(item.title));
    toggle->setFont(WorkspaceStyle::font(14, QFont::Medium));
    label->addWidget(toggle);
    label->addStretch(1);
    // The status is fixed when the row is built and changes only when the rows are rebuilt.
    QLabel *status = mutedLabel(PreparationChecklist::status(item.id, state), row, 12);
    status->setObjectName(QStringLiteral("status"));
    status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->addWidget(status);
    layout->addLayout(label);
    return toggle;
}

void PreparationView::addLinkLines(const PreparationRequirement &item, const PreparationState &state,
    const PreparationTarget &target, QWidget *content, QVBoxLayout *body)
{
    for (const PreparationLink &link : PreparationChecklist::linksOf(item.id, state)) {
        auto *line = new QHBoxLayout;
        auto *open = new QPushButton(PreparationChecklist::linkLabel(link), content);
        auto *unlink = new QPushButton(QStringLiteral("Unlink"), content);
        line->addWidget(open);
        line->addWidget(unlink);
        line->addStretch(1);
        body->addLayout(line);
        // The id is copied, because the lambda outlives the link it came from.
        const QString material = link.material_id;
        connect(open, &QPushButton::clicked, this, [this, material] {
            if (m_onMaterial)
                m_onMaterial(material);
        });
        connect(unlink, &QPushButton::clicked, this,
            [this, body = PreparationChecklist::unlink(link, target)] { send(body); });
    }
}

// The manual link line.
void PreparationView::addManualLink(const PreparationRequirement &item, const PreparationState &state,
    const PreparationTarget &target, QWidget *content, QVBoxLayout *body)
{
    auto *manual = new QHBoxLayout;
    auto *picker = new QComboBox(content);
    picker->setObjectName(QStringLiteral("linkMaterial"));
    picker->setAccessibleName(QStringLiteral("Link material"));
    // The picker reselects m_view's remembered choice for this requirement, so a choice survives a
    // rebuild.
    fillPicker(picker, PreparationChecklist::materialEntries(state), m_view.manualChoice(item.id));
    auto *confirm = new QPushButton(QStringLiteral("Confirm usable"), content);
    confirm->setObjectName(QStringLiteral("confirmManual"));
    confirm->setEnabled(m_view.canConfirmManual(item.id));
    manual->addWidget(picker);
    manual->addWidget(confirm);
    manual->addStretch(1);
    body->addLayout(manual);
    const QString requirementId = item.id;
    // picker and confirm are siblings in the same row and are deleted with it. Deleting the sender
    // drops this connection, so the captured pointers are never used afterwards.
    connect(picker, &QComboBox::activated, this, [this, picker, confirm, requirementId] {
        m_view.choose(requirementId, pickerValue(picker));
        confirm->setEnabled(m_view.canConfirmManual(requirementId));
    });
    // The state the row was drawn with decides which material the choice names.
    connect(confirm, &QPushButton::clicked, this, [this, requirementId, state, target] {
        if (const auto body = m_view.manualConfirmation(requirementId, state, target))
            send(*body);
    });
}

void PreparationView::addStoryButton(
    const PreparationRequirement &item, const PreparationTarget &target, QWidget *content, QVBoxLayout *body)
{
    auto *story = new QPushButton(QStringLiteral("Start a story"), content);
    story->setObjectName(QStringLiteral("startStory"));
    auto *storyRow = new QHBoxLayout;
    storyRow->addWidget(story);
    storyRow->addStretch(1);
    body->addLayout(storyRow);
    // Unlike send(), this passes m_onMaterial, so a material the reply names as created is handed
    // on to be opened.
    connect(story, &QPushButton::clicked, this, [this, body = PreparationChecklist::startStory(item.id, target)] {
        runAction(m_store, m_account, body, m_onMaterial);
    });
}

// Opens the row as the user left it, and remembers it across redraws.
void PreparationView::bindDisclosure(const QString &requirementId, QToolButton *toggle, QWidget *content)
{
    // Rows start collapsed unless their id was recorded as open.
    const bool open = m_expanded.contains(requirementId);
    // setChecked runs before the connection exists, so this first state does not re-enter the
    // lambda or touch m_expanded.
    toggle->setChecked(open);
    toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    content->setVisible(open);
    connect(toggle, &QToolButton::toggled, this, [this, toggle, content, requirementId](bool on) {
        toggle->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
        content->setVisible(on);
        if (on)
            m_expanded.insert(requirementId);
        else
            m_expanded.remove(requirementId);
    });
}

QWidget *PreparationView::evidenceCard(
    const PreparationMatch &match, const PreparationState &state, const PreparationTarget &target, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("evidence"));
    card->setStyleSheet(roundedBox(QStringLiteral("QFrame#evidence"), 10));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(8);

    QLabel *quote = plainLabel(PreparationChecklist::quoted(match.quote), card, true);
    // The quote can be selected with the mouse and the keyboard, unlike the other lines of the
    // card.
    quote->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(quote);
    QLabel *reason = plainLabel(match.reason, card, true);
    reason->setStyleSheet(QStringLiteral("color: %1;").arg(WorkspaceStyle::css(WorkspaceStyle::muted())));
    layout->addWidget(reason);
    for (const QString &missing : match.missing)
        layout->addWidget(plainLabel(PreparationChecklist::addDetail(missing), card, true));
    // Follow-up questions are set in italics to tell them apart from the detail lines above.
    for (const QString &question : match.questions) {
        QLabel *line = plainLabel(question, card, true);
        QFont italic = line->font();
        italic.setItalic(true);
        line->setFont(italic);
        layout->addWidget(line);
    }
    auto *buttons = new QHBoxLayout;
    auto *open = new QPushButton(QStringLiteral("Open material"), card);
    auto *confirm = new QPushButton(QStringLiteral("Confirm usable"), card);
    confirm->setObjectName(QStringLiteral("confirmMatch"));
    buttons->addWidget(open);
    buttons->addWidget(confirm);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    const QString material = match.material_id;
    connect(open, &QPushButton::clicked, this, [this, material] {
        if (m_onMaterial)
            m_onMaterial(material);
    });
    // The body, including the material version the state names, is fixed when the card is built.
    connect(confirm, &QPushButton::clicked, this,
        [this, body = PreparationChecklist::confirmMatch(match, state, target)] { send(body); });
    return card;
}

} // namespace brivane

/*
 * Builds the brief form for one conversation and keeps it in step with a session model and a
 * preparation store. The constructor lays out the sections, connects the brief's controls so each
 * edit is written into the session's settings, and subscribes to the model's and store's change
 * signals. It then runs storeChanged once, which ends in refresh, so the form starts filled. Edits
 * flow into the settings, and refresh writes the settings and store state back into the widgets.
 * The activate, save and reload actions run as coroutines that hold QPointers and check them again
 * after each await, so a target can still reach the brief after the view is gone.
 */
#include "app/preparation/ConversationSetupView.h"

#include "app/account/CloudAccount.h"
#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/kit/WorkspaceFlow.h"
#include "app/kit/WorkspaceGroupBoxStyle.h"
#include "app/kit/WorkspaceLinkStyle.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/look/DisclosureGroup.h"
#include "app/look/SymbolIcon.h"
#include "app/preparation/PickerCombo.h"
#include "app/preparation/PreparationStore.h"
#include "app/session/SessionModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Wraps a colour in a one-rule style sheet fragment: whatever WorkspaceStyle::css renders, say X,
// becomes "color: X;".
QString colour(const QColor &value)
{
    return QStringLiteral("color: %1;").arg(WorkspaceStyle::css(value));
}

// A label in the muted colour at the given font size, which is 12 unless the caller passes
// another.
QLabel *mutedText(const QString &text, QWidget *parent, int size = 12)
{
    QLabel *label = plainLabel(text, parent, true);
    label->setFont(WorkspaceStyle::font(size));
    label->setStyleSheet(colour(WorkspaceStyle::muted()));
    return label;
}

// Gives the same look as mutedText at size 12, and serves the screen card's captions.
QLabel *secondaryCaption(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent, true);
    label->setFont(WorkspaceStyle::font(12));
    label->setStyleSheet(colour(WorkspaceStyle::muted()));
    return label;
}

// Gives the signed-in user's id, or nullopt when there is no model or no user. runSave takes it
// before and after its await and hands both values to savedTarget.
std::optional<QUuid> userOf(const SessionModel *model)
{
    if (!model || !model->account().user())
        return std::nullopt;
    return model->account().user()->id;
}

} // namespace

ConversationSetupView::ConversationSetupView(
    SessionModel *model, PreparationStore *store, std::function<void()> onReview, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_store(store)
    , m_onReview(std::move(onReview))
{
    // With zero margins, the group box sits flush with whatever holds this view.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(QStringLiteral("This conversation"), this);
    // apply styles the box and gives back the layout that the content goes into.
    QVBoxLayout *boxLayout = WorkspaceGroupBoxStyle::apply(box);
    outer->addWidget(box);

    auto *content = new QWidget(box);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(16);
    boxLayout->addWidget(content);

    // The sections top to bottom; their order is the tab order.
    buildSavedTargets(content, rows);
    buildBrief(content, rows);
    buildScreenCard(content, rows);
    // The Manage resumes button has no member, so it is handed back here for connectControls to
    // wire.
    QPushButton *manage = buildResume(content, rows);
    rows->addWidget(mutedText(ConversationSetupState::briefHint, content));
    buildDetails(content, rows);
    buildButtons(content, rows);
    buildNotice(content, rows);

    // Connections are made only after every section is built, because the handlers and refresh
    // touch all the widget members.
    connectControls(manage);
    connectSources();
    // Both reactions run once at the start.
    storeChanged();
}

// Puts the saved-target picker, stretched between its label and the Reload link, on one row.
// refresh fills the picker and enables both controls.
void ConversationSetupView::buildSavedTargets(QWidget *content, QVBoxLayout *rows)
{
    auto *targets = new QHBoxLayout;
    QLabel *targetLabel = plainLabel(QStringLiteral("Saved target"), content);
    m_savedTarget = new QComboBox(content);
    m_savedTarget->setAccessibleName(QStringLiteral("Saved target"));
    // As buddy, the picker takes focus through the label's mnemonic.
    targetLabel->setBuddy(m_savedTarget);
    m_reload = new QPushButton(QStringLiteral("Reload target"), content);
    WorkspaceLinkStyle::apply(m_reload);
    targets->addWidget(targetLabel);
    targets->addWidget(m_savedTarget, 1);
    targets->addWidget(m_reload);
    rows->addLayout(targets);
}

// Lays the four brief fields out as label/field rows in a two-column grid, with the labels
// top-aligned beside the taller focus editor.
void ConversationSetupView::buildBrief(QWidget *content, QVBoxLayout *rows)
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(13);
    m_company = new QLineEdit(content);
    m_company->setPlaceholderText(QStringLiteral("Company name"));
    m_role = new QLineEdit(content);
    m_role->setPlaceholderText(QStringLiteral("Role title"));
    m_type = new QComboBox(content);
    m_type->setAccessibleName(QStringLiteral("Conversation type"));
    // Each type's text is also its item data, so refresh's findData(settings.interviewType) and
    // the activated handler's currentData both work with the plain type string.
    for (const QString &type : ConversationSetupState::conversationTypes())
        m_type->addItem(type, type);
    m_focus = new QPlainTextEdit(content);
    m_focus->setFont(WorkspaceStyle::font(14));
    m_focus->setFixedHeight(editorHeight);
    // Tab moves focus instead of inserting a tab character, so the editor stays in the form's tab
    // order.
    m_focus->setTabChangesFocus(true);
    m_focus->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; }").arg(WorkspaceStyle::css(WorkspaceStyle::line())));
    // Each label's text also becomes its field's accessible name in the loop below.
    const QList<std::pair<QString, QWidget *>> brief {
        {QStringLiteral("Company"), m_company},
        {QStringLiteral("Role"), m_role},
        {QStringLiteral("Conversation type"), m_type},
        {QStringLiteral("Today’s focus / JD"), m_focus},
    };
    // Row i puts label i in column 0 and its field in column 1. For example, the focus editor ends
    // up at row 3, column 1.
    for (int row = 0; row < brief.size(); ++row) {
        QLabel *label = plainLabel(brief.at(row).first, content);
        label->setBuddy(brief.at(row).second);
        brief.at(row).second->setAccessibleName(brief.at(row).first);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(brief.at(row).second, row, 1);
    }
    // The field column takes all the extra width, and the labels keep their natural width.
    grid->setColumnStretch(1, 1);
    rows->addLayout(grid);
}

// Builds a tinted card with an icon, a title, a detail line, a fixed hint and the on/off switch.
// The title, detail and icon are left empty here and set by refresh from the screen setting.
void ConversationSetupView::buildScreenCard(QWidget *content, QVBoxLayout *rows)
{
    auto *screenCard = new QFrame(content);
    // The object name lets the ID selector below style this frame alone, not the QFrame-based
    // widgets inside it.
    screenCard->setObjectName(QStringLiteral("screenCard"));
    screenCard->setStyleSheet(QStringLiteral("QFrame#screenCard { background: %1; border-radius: 8px; }")
                                  .arg(WorkspaceStyle::css(WorkspaceStyle::selected())));
    auto *screenRow = new QHBoxLayout(screenCard);
    screenRow->setContentsMargins(12, 12, 12, 12);
    screenRow->setSpacing(12);
    m_screenIcon = new QLabel(screenCard);
    m_screenIcon->setAccessibleName(QStringLiteral("display"));
    screenRow->addWidget(m_screenIcon, 0, Qt::AlignTop);
    auto *screenTexts = new QVBoxLayout;
    screenTexts->setSpacing(4);
    m_screenTitle = plainLabel(QString(), screenCard, true);
    m_screenTitle->setFont(WorkspaceStyle::font(14, QFont::Medium));
    m_screenDetail = secondaryCaption(QString(), screenCard);
    screenTexts->addWidget(m_screenTitle);
    screenTexts->addWidget(m_screenDetail);
    screenTexts->addWidget(secondaryCaption(ConversationSetupState::screenDefaultsHint, screenCard));
    screenRow->addLayout(screenTexts, 1);
    m_screen = new QCheckBox(screenCard);
    m_screen->setAccessibleName(QStringLiteral("Screen capture"));
    m_screen->setToolTip(QStringLiteral("Screen capture"));
    screenRow->addWidget(m_screen, 0, Qt::AlignTop);
    rows->addWidget(screenCard);
}

// Puts the resume picker and its hint in a stretching column, with the Manage resumes link aligned
// to the top beside them.
QPushButton *ConversationSetupView::buildResume(QWidget *content, QVBoxLayout *rows)
{
    auto *resumeRow = new QHBoxLayout;
    resumeRow->setSpacing(18);
    auto *resumeColumn = new QVBoxLayout;
    resumeColumn->setSpacing(7);
    m_resume = new QComboBox(content);
    m_resume->setAccessibleName(QStringLiteral("Resume for this conversation"));
    auto *resumePickerRow = new QHBoxLayout;
    QLabel *resumeLabel = plainLabel(QStringLiteral("Resume for this conversation"), content);
    resumeLabel->setBuddy(m_resume);
    resumePickerRow->addWidget(resumeLabel);
    resumePickerRow->addWidget(m_resume, 1);
    resumeColumn->addLayout(resumePickerRow);
    m_resumeHint = mutedText(QString(), content);
    resumeColumn->addWidget(m_resumeHint);
    resumeRow->addLayout(resumeColumn, 1);
    auto *manage = new QPushButton(QStringLiteral("Manage resumes"), content);
    WorkspaceLinkStyle::apply(manage);
    resumeRow->addWidget(manage, 0, Qt::AlignTop);
    rows->addLayout(resumeRow);
    return manage;
}

// Preparation details, drawn when opened.
void ConversationSetupView::buildDetails(QWidget *content, QVBoxLayout *rows)
{
    m_details = new DisclosureGroup(QStringLiteral("Preparation details"), content);
    m_detailsContent = new QWidget(m_details->content());
    m_details->contentLayout()->setContentsMargins(0, 8, 0, 0);
    m_details->contentLayout()->addWidget(m_detailsContent);
    // The layout is kept by no member. refreshDetails reaches it through
    // m_detailsContent->layout() and empties it before each redraw.
    new QVBoxLayout(m_detailsContent);
    rows->addWidget(m_details);
}

// Places the three action buttons in a WorkspaceFlow with spacing 16, inside their own widget.
void ConversationSetupView::buildButtons(QWidget *content, QVBoxLayout *rows)
{
    auto *buttonRow = new QWidget(content);
    auto *flow = new WorkspaceFlow(16, buttonRow);
    m_save = new QPushButton(QStringLiteral("Save as new target"), buttonRow);
    WorkspaceButtonStyle {.primary = false, .labelWidth = std::nullopt}.apply(m_save);
    m_review = new QPushButton(QStringLiteral("Review knowledge"), buttonRow);
    WorkspaceLinkStyle::apply(m_review);
    // This button gets no text here, because refresh sets it from refreshLabel(storeBusy). The
    // fixed refreshWidth of 110 keeps the row's layout the same whichever label is shown.
    m_refresh = new QPushButton(buttonRow);
    WorkspaceLinkStyle::apply(m_refresh);
    m_refresh->setFixedWidth(refreshWidth);
    flow->addWidget(m_save);
    flow->addWidget(m_review);
    flow->addWidget(m_refresh);
    rows->addWidget(buttonRow);
}

// The notice line keeps its height when empty.
void ConversationSetupView::buildNotice(QWidget *content, QVBoxLayout *rows)
{
    m_notice = plainLabel(QString(), content, true);
    m_notice->setFont(WorkspaceStyle::font(12));
    m_notice->setStyleSheet(colour(WorkspaceStyle::muted()));
    // The fixed noticeHeight of 32 keeps the rows below from moving as notices come and go.
    m_notice->setFixedHeight(noticeHeight);
    m_notice->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Lets the user select the notice text with the mouse and copy it.
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addWidget(m_notice);
}

// Wires each control to its action. The line edits use textEdited, which fires only on user edits
// and not on refresh's setText, so refreshing never writes back into the settings.
void ConversationSetupView::connectControls(QPushButton *manage)
{
    // The brief's controls write the settings at every edit.
    connect(m_company, &QLineEdit::textEdited, this,
        [this](const QString &text) { editSettings([&](Settings &s) { s.company = text; }); });
    connect(m_role, &QLineEdit::textEdited, this,
        [this](const QString &text) { editSettings([&](Settings &s) { s.role = text; }); });
    // activated fires only on a user choice. refresh also blocks the picker's signals while it
    // sets the index.
    connect(m_type, &QComboBox::activated, this, [this] {
        const QString type = m_type->currentData().toString();
        editSettings([&](Settings &s) { s.interviewType = type; });
    });
    // textChanged also fires on setPlainText, so refresh blocks it there. The comparison here also
    // skips the write when the text already equals the settings.
    connect(m_focus, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_focus->toPlainText();
        if (m_model && m_model->settings().jobDescription != text)
            editSettings([&](Settings &s) { s.jobDescription = text; });
    });
    // clicked is used rather than toggled, so refresh's setChecked does not write the setting
    // back.
    connect(m_screen, &QCheckBox::clicked, this,
        [this](bool on) { editSettings([&](Settings &s) { s.setScreenCaptureEnabled(on); }); });
    // The resume choice goes to the model through selectResume rather than editSettings.
    // resumeChoice maps the picker's value, which may be empty, into that call.
    connect(m_resume, &QComboBox::activated, this, [this] {
        if (m_model)
            m_model->selectResume(ConversationSetupState::resumeChoice(pickerValue(m_resume)));
    });
    // An empty value, when no entry is chosen, starts nothing.
    connect(m_savedTarget, &QComboBox::activated, this, [this] {
        const QString chosen = pickerValue(m_savedTarget);
        if (!chosen.isEmpty())
            activate(chosen);
    });
    // Copies the store's current target into the brief again. use hands the session's active and
    // busy flags to the state, which may refuse the copy.
    connect(m_reload, &QPushButton::clicked, this, [this] {
        if (m_store && m_store->state() && m_store->state()->target)
            use(*m_store->state()->target);
    });
    connect(manage, &QPushButton::clicked, this, [this] {
        if (m_onReview)
            m_onReview();
    });
    connect(m_review, &QPushButton::clicked, this, [this] {
        if (m_onReview)
            m_onReview();
    });
    connect(m_save, &QPushButton::clicked, this, &ConversationSetupView::saveAsNewTarget);
    // The returned task is not kept. The view reacts only through the store signals connected in
    // connectSources.
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (m_model)
            runLoad(m_store, &m_model->account());
    });
    // Opening the group draws the details, and refreshDetails returns early when it is closed.
    connect(m_details, &DisclosureGroup::expandedChanged, this, &ConversationSetupView::refreshDetails);
}

// Sends the five model signals straight to refresh. The store's stateChanged goes through
// storeChanged, which also ends in refresh, and its busy and message changes go straight to
// refresh.
void ConversationSetupView::connectSources()
{
    if (m_model) {
        // These member-signal pointers must share one type for the braced list to deduce, which
        // lets a single connect call serve every one of them.
        for (auto signal : {&SessionModel::settingsChanged, &SessionModel::knowledgeChanged,
                 &SessionModel::activeChanged, &SessionModel::busyChanged, &SessionModel::endingSessionChanged})
            connect(m_model, signal, this, &ConversationSetupView::refresh);
    }
    if (m_store) {
        connect(m_store, &PreparationStore::stateChanged, this, &ConversationSetupView::storeChanged);
        connect(m_store, &PreparationStore::busyChanged, this, &ConversationSetupView::refresh);
        connect(m_store, &PreparationStore::messageChanged, this, &ConversationSetupView::refresh);
    }
}

// The form is redrawn only when the copy actually happened.
void ConversationSetupView::use(const PreparationTarget &target)
{
    if (copyInto(m_model, m_state, target))
        refresh();
}

// Static so that the coroutines can use it without a view. It edits a copy of the settings, lets
// state.use decide with the session's active and busy flags, and writes back and schedules a save
// only on success.
bool ConversationSetupView::copyInto(
    SessionModel *model, ConversationSetupState &state, const PreparationTarget &target)
{
    if (!model)
        return false;
    Settings settings = model->settings();
    if (!state.use(settings, target, model->active(), model->busy()))
        return false;
    model->setSettings(settings);
    model->scheduleSave();
    return true;
}

// With no store, the state gets an empty message instead of the store's.
QString ConversationSetupView::notice() const
{
    return m_state.notice(m_store ? m_store->message() : QString());
}

// Reads the whole Settings, applies one change, writes it back and schedules a save. Every
// keystroke in the company or role field passes through here.
void ConversationSetupView::editSettings(const std::function<void(Settings &)> &change)
{
    if (!m_model)
        return;
    Settings settings = m_model->settings();
    change(settings);
    m_model->setSettings(settings);
    m_model->scheduleSave();
}

// Runs two reactions, each only when its watched value differs from the last run. Both fields are
// nested optionals, so the outer empty value means "never run" and the first call always fires,
// even when the value seen is nullopt.
void ConversationSetupView::storeChanged()
{
    // The store's state is taken by reference, so this local empty optional gives the reference
    // something to bind to when there is no store.
    const std::optional<PreparationState> none;
    const std::optional<PreparationState> &state = m_store ? m_store->state() : none;

    // Links reaction: the session gives the confirmed, current materials priority.
    const std::optional<QString> links = ConversationSetupState::linksSignature(state);
    // For example, if linksSignature gives the same string as last time, the confirmed priorities
    // are left alone. A different string, or the first run, pushes confirmedPriorities into the
    // session.
    if (!m_linksSeen || *m_linksSeen != links) {
        m_linksSeen = links;
        if (m_model)
            m_model->setConfirmedPriorityIDs(ConversationSetupState::confirmedPriorities(state));
    }
    // Current-target reaction: the brief follows the service's current target.
    const std::optional<QString> current
        = state && state->target ? std::optional<QString>(state->target->id) : std::nullopt;
    if (!m_targetSeen || *m_targetSeen != current) {
        m_targetSeen = current;
        if (m_model) {
            // followTarget decides from the state and the present settings whether there is a
            // target to copy, and use may still refuse the copy.
            if (const auto follow = ConversationSetupState::followTarget(state, m_model->settings()))
                use(*follow);
        }
    }
    // Runs on every call, whether or not either reaction fired.
    refresh();
}

// Hands QPointers over this and the sources to the coroutine, whose task is not kept.
void ConversationSetupView::activate(const QString &chosen)
{
    runActivate(this, m_model, m_store, chosen);
}

// Checks again at click time with the same test that enables the button, because the store or
// settings may have changed since the last refresh.
void ConversationSetupView::saveAsNewTarget()
{
    if (!m_model || !m_store || !ConversationSetupState::saveEnabled(m_store->busy(), m_model->settings()))
        return;
    runSave(this, m_model, m_store, ConversationSetupState::saveAction(m_model->settings()));
}

// Takes every parameter by value, because a reference could dangle once the coroutine suspends and
// its caller returns.
QCoro::Task<void> ConversationSetupView::runActivate(QPointer<ConversationSetupView> view, QPointer<SessionModel> model,
    QPointer<PreparationStore> store, QString chosen)
{
    if (!model || !store)
        co_return;
    auto call = store->action(PreparationAction::activate(chosen), &model->account(), false);
    co_await std::move(call);
    // The model or store may have been destroyed during the await, so both are checked again.
    if (!model || !store)
        co_return;
    // activated works out from the chosen id, the store's message and its new state whether a
    // target came out of the call.
    const auto target = ConversationSetupState::activated(chosen, store->message(), store->state());
    if (!target)
        co_return;
    // The brief changes even when the form has gone; its notice only while it is there.
    ConversationSetupState detached;
    // When the view is gone, a throwaway state lets copyInto still change the session's brief, and
    // its notice is discarded.
    ConversationSetupState &state = view ? view->m_state : detached;
    if (copyInto(model, state, *target) && view)
        view->refresh();
}

// Notes the user and the current target id before the call, then hands these with the values after
// the await to savedTarget, which decides whether a saved target came out.
QCoro::Task<void> ConversationSetupView::runSave(QPointer<ConversationSetupView> view, QPointer<SessionModel> model,
    QPointer<PreparationStore> store, PreparationAction body)
{
    if (!model || !store)
        co_return;
    const std::optional<QUuid> userBefore = userOf(model);
    const std::optional<QString> targetBefore
        = store->state() && store->state()->target ? std::optional(store->state()->target->id) : std::nullopt;
    auto call = store->action(std::move(body), &model->account(), false);
    co_await std::move(call);
    // The model or store may have been destroyed during the await, so both are checked again.
    if (!model || !store)
        co_return;
    const auto saved = ConversationSetupState::savedTarget(
        userBefore, userOf(model), model->active(), model->busy(), store->message(), store->state(), targetBefore);
    if (!saved)
        co_return;
    // Without a view, the saved record goes into a throwaway state, and only the settings change
    // is kept.
    ConversationSetupState detached;
    ConversationSetupState &state = view ? view->m_state : detached;
    Settings settings = model->settings();
    // recordSaved updates both the settings copy and the state, and refresh later reads the
    // state's notice.
    state.recordSaved(settings, *saved);
    model->setSettings(settings);
    model->scheduleSave();
    if (view)
        view->refresh();
}

// The store and account are held as QPointers, and data() hands the store the raw account pointer.
QCoro::Task<void> ConversationSetupView::runLoad(QPointer<PreparationStore> store, QPointer<CloudAccount> account)
{
    if (!store || !account)
        co_return;
    auto loading = store->load(account.data(), false);
    co_await std::move(loading);
}

// Writes the settings and store state into every widget. Without a model it leaves the form as it
// is.
void ConversationSetupView::refresh()
{
    if (!m_model)
        return;
    const std::optional<PreparationState> none;
    const std::optional<PreparationState> &state = m_store ? m_store->state() : none;
    const bool storeBusy = m_store && m_store->busy();
    const Settings &settings = m_model->settings();

    // fillPicker rebuilds the entries with signals blocked, so the activated handler does not run.
    fillPicker(m_savedTarget, ConversationSetupState::savedTargetEntries(state),
        ConversationSetupState::savedTargetValue(state));
    m_savedTarget->setEnabled(ConversationSetupState::savedTargetEnabled(storeBusy, state));
    m_reload->setEnabled(ConversationSetupState::reloadEnabled(storeBusy, state));

    // Fields the user is typing in keep their cursor: only a different value is written.
    if (m_company->text() != settings.company)
        m_company->setText(settings.company);
    if (m_role->text() != settings.role)
        m_role->setText(settings.role);
    {
        // When the type is not in the list, findData gives -1, and the picker shows no choice.
        const QSignalBlocker block(m_type);
        m_type->setCurrentIndex(m_type->findData(settings.interviewType));
    }
    if (m_focus->toPlainText() != settings.jobDescription) {
        const QSignalBlocker block(m_focus);
        m_focus->setPlainText(settings.jobDescription);
    }

    const bool screenOn = settings.screenCaptureEnabled();
    // setChecked does not emit clicked, so this does not write back to the settings.
    m_screen->setChecked(screenOn);
    m_screenTitle->setText(ConversationSetupState::screenTitle(screenOn));
    m_screenDetail->setText(ConversationSetupState::screenDetail(screenOn));
    // The icon is redrawn at the widget's device pixel ratio, in the accent colour when capture is
    // on and muted when it is off.
    m_screenIcon->setPixmap(tintedSymbol(QStringLiteral("display"), 20,
        screenOn ? WorkspaceStyle::accent() : WorkspaceStyle::muted(), devicePixelRatioF()));
    m_screenIcon->setStyleSheet(colour(screenOn ? WorkspaceStyle::accent() : WorkspaceStyle::muted()));

    const QList<KnowledgeItem> resumes = m_model->resumes();
    // The chosen resume comes from the knowledge and the conversation's selectedResumeID, and the
    // entries from the model's resumes.
    fillPicker(m_resume, ConversationSetupState::resumeEntries(resumes),
        ConversationSetupState::resumeValue(m_model->knowledge(), m_model->conversationSettings().selectedResumeID));
    m_resume->setEnabled(
        ConversationSetupState::resumeEnabled(m_model->active(), m_model->busy(), m_model->endingSession()));
    // The hint text depends only on whether any resumes exist.
    m_resumeHint->setText(ConversationSetupState::resumeHint(!resumes.isEmpty()));

    m_save->setEnabled(ConversationSetupState::saveEnabled(storeBusy, settings));
    m_refresh->setText(ConversationSetupState::refreshLabel(storeBusy));
    // Reloading is blocked while the store is busy, and the label changes with the same flag.
    m_refresh->setEnabled(!storeBusy);

    const QString text = notice();
    m_notice->setText(text.isEmpty() ? QStringLiteral(" ") : text);
    // The whole notice as hover help, never read as markup.
    m_notice->setToolTip(text.isEmpty() ? QString() : QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()));
    // The accessible name is the raw text and stays empty when there is no notice, unlike the
    // blank the label shows.
    m_notice->setAccessibleName(text);

    // Closed details are not redrawn, and opening them runs refreshDetails through
    // expandedChanged.
    if (m_details->isExpanded())
        refreshDetails();
}

void ConversationSetupView::refreshDetails()
{
    if (!m_model || !m_details->isExpanded())
        return;
    // Drawn afresh: the old lines go once the current event is done.
    for (QWidget *child : m_detailsContent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hiding at once keeps the old rows from showing beside the new ones until deleteLater
        // removes them.
        child->hide();
        child->deleteLater();
    }
    auto *layout = static_cast<QVBoxLayout *>(m_detailsContent->layout());
    // Deleting a layout item does not delete its widget. The widgets go through deleteLater above,
    // and this only empties the layout.
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // Builds the strategy line, the sentence, the prioritised materials and the optional topics
    // from the conversation settings, knowledge, library structure and confirmed priorities.
    const auto details = ConversationSetupState::details(m_model->conversationSettings(), m_model->knowledge(),
        m_model->account().replica().libraryStructure, m_model->confirmedPriorityIDs());
    layout->addWidget(mutedText(details.strategy, m_detailsContent));
    layout->addWidget(mutedText(details.sentence, m_detailsContent));
    for (const KnowledgeItem &item : details.prioritised) {
        auto *row = new QWidget(m_detailsContent);
        // Each row carries its material's id as a dynamic property.
        row->setProperty("materialId", item.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(mutedText(item.title, row), 1);
        auto *exclude = new QPushButton(QStringLiteral("Exclude"), row);
        WorkspaceLinkStyle::apply(exclude);
        line->addWidget(exclude);
        layout->addWidget(row);
        // The id is copied, so the lambda does not refer to the details list, which ends with this
        // call.
        const QUuid id = item.id;
        connect(exclude, &QPushButton::clicked, this, [this, id] {
            if (!m_model)
                return;
            // excluded gives new knowledge only when it changed something. The list is redrawn
            // through refresh when the model reports knowledgeChanged.
            if (auto knowledge = ConversationSetupState::excluded(m_model->knowledge(), id))
                m_model->setKnowledge(*knowledge);
        });
    }
    // The topics line appears only when details gives one.
    if (details.topics)
        layout->addWidget(mutedText(*details.topics, m_detailsContent));
}

} // namespace brivane

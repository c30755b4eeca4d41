/*
 * Builds the "AI models" settings box and keeps its widgets in step with an editable
 * ModelPreferences draft. Every user edit writes into m_draft and calls render, which pushes the
 * draft back into the controls and works out the button and message states. The draft is refilled
 * from the account's stored preferences in three cases: loadDraft on a programmatic show,
 * followUser after the signed-in user changes, and followStored, but only while the draft still
 * equals the last stored value seen. Saving hands a copy of the draft to a static coroutine, which
 * sets m_saving around the account's save call and reports the outcome in m_message.
 */
#include "app/settings/ModelSettingsView.h"

#include "app/account/CloudAccount.h"
#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/settings/ModelChoiceControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Caption shown under an override row while that row has no value of its own and therefore takes
// the deep choice.
const QString followsText = QStringLiteral("Follows Deep analysis & tools");

// Makes a secondary-text label at 85% of the inherited point size in the palette's placeholder
// colour; for example, a 10 pt base font becomes 8.5 pt.
QLabel *captionLabel(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent, true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Gives nullopt both when there is no account and when no one is signed in, so two moments can be
// compared with plain equality: nullopt against nullopt counts as no change.
std::optional<QUuid> userOf(const CloudAccount *account)
{
    if (!account || !account->user())
        return std::nullopt;
    return account->user()->id;
}

} // namespace

// m_draft starts default-constructed here and is only filled from the account on the first
// programmatic show. m_lastStored is read from stored() straight away as the baseline that
// followStored compares against.
ModelSettingsView::ModelSettingsView(CloudAccount *account, QWidget *parent)
    : QWidget(parent)
    , m_account(account)
    , m_lastStored(stored())
    , m_lastUser(userOf(account))
{
    // The group box fills the widget with zero margins, and all content goes into the box's own
    // vertical stack.
    auto *box = new QGroupBox(QStringLiteral("AI models"), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);

    auto *stack = new QVBoxLayout(box);
    stack->setSpacing(18);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The order of these calls fixes the top-to-bottom order of the sections inside the box.
    buildRouting(box, stack);
    buildMainChoices(box, stack);
    buildAdvanced(box, stack);

    stack->addWidget(
        captionLabel(QStringLiteral("Higher reasoning can take longer and use more tokens. All AI requests "
                                    "use brivane’s cloud service; no personal API key is needed. Queued "
                                    "reports keep their model until completion."),
            box));

    buildSaveRow(box, stack);

    // Without an account the view still builds and renders, but render finds no credential, so
    // Save stays disabled, and save() returns early anyway.
    if (m_account) {
        // Stored changes go through followStored, which merges them into the draft only while the
        // draft holds no unsaved edits.
        connect(m_account, &CloudAccount::replicaChanged, this, &ModelSettingsView::followStored);
        connect(m_account, &CloudAccount::userChanged, this, &ModelSettingsView::followUser);
        // The save button needs a shared credential.
        for (auto signal : {&CloudAccount::requiresLoginChanged, &CloudAccount::restoringSessionChanged,
                 &CloudAccount::syncingChanged})
            connect(m_account, signal, this, &ModelSettingsView::render);
    }
    // This first render shows the default draft; the stored values arrive when showEvent calls
    // loadDraft.
    render();
}

void ModelSettingsView::buildRouting(QGroupBox *box, QVBoxLayout *stack)
{
    // A fixed line with no draft field behind it; only its weight is raised to set it apart from
    // the captions.
    QLabel *routing = plainLabel(QStringLiteral("Decision routing · GPT-6 Luna · none"), box, true);
    QFont semibold = routing->font();
    semibold.setWeight(QFont::DemiBold);
    routing->setFont(semibold);
    stack->addWidget(routing);
    stack->addWidget(
        captionLabel(QStringLiteral("Decisions about new prompts, search and deeper analysis stay on Luna. "
                                    "Model settings sync with your account. Saving changes affects new "
                                    "tasks only."),
            box));
}

void ModelSettingsView::buildMainChoices(QGroupBox *box, QVBoxLayout *stack)
{
    // Each control reports edits through choiceEdited. The lambdas copy the choice into the
    // matching draft field and re-render, which also re-checks m_draft.valid() for the Save
    // button.
    m_quick = new ModelChoiceControls(QStringLiteral("Quick prompts"), box);
    m_deep = new ModelChoiceControls(QStringLiteral("Deep analysis & tools"), box);
    stack->addWidget(m_quick);
    stack->addWidget(m_deep);
    connect(m_quick, &ModelChoiceControls::choiceEdited, this, [this](const ModelChoice &choice) {
        m_draft.quick = choice;
        render();
    });
    connect(m_deep, &ModelChoiceControls::choiceEdited, this, [this](const ModelChoice &choice) {
        m_draft.deep = choice;
        render();
    });
}

void ModelSettingsView::buildAdvanced(QGroupBox *box, QVBoxLayout *stack)
{
    // "Advanced overrides", closed at first.
    m_advanced = new QToolButton(box);
    // A checkable tool button acts as a disclosure header; the arrow points right while closed and
    // down while open.
    m_advanced->setText(QStringLiteral("Advanced overrides"));
    m_advanced->setCheckable(true);
    m_advanced->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_advanced->setArrowType(Qt::RightArrow);
    m_advanced->setAutoRaise(true);
    m_advancedContent = new QWidget(box);
    m_advancedContent->setVisible(false);
    auto *advanced = new QVBoxLayout(m_advancedContent);
    advanced->setSpacing(16);
    advanced->setContentsMargins(0, 12, 0, 0);
    // Opening or closing changes only visibility; override values in the draft are untouched, so
    // closing the section keeps any overrides.
    connect(m_advanced, &QToolButton::toggled, this, [this](bool open) {
        m_advanced->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_advancedContent->setVisible(open);
    });
    stack->addWidget(m_advanced);
    stack->addWidget(m_advancedContent);
    buildOverrideRows(advanced);
}

void ModelSettingsView::buildOverrideRows(QVBoxLayout *advanced)
{
    // Pairs each row title with the ModelPreferences member it edits. Index i is the same index
    // used by overrideToggle(i), overrideControls(i) and overrideFollows(i): 0 is Python tests, 1
    // Preparation analysis, 2 Session reports.
    const std::array<std::pair<QString, std::optional<ModelChoice> ModelPreferences::*>, overrideCount> overrides {{
        {QStringLiteral("Python tests"), &ModelPreferences::python},
        {QStringLiteral("Preparation analysis"), &ModelPreferences::preparation},
        {QStringLiteral("Session reports"), &ModelPreferences::review},
    }};
    for (int i = 0; i < overrideCount; ++i) {
        const auto &[title, member] = overrides.at(i);
        // Each row records its member pointer so render can read the right draft value without
        // knowing which override it is.
        OverrideRow &row = m_overrides.at(i);
        row.member = member;
        // The checkbox text lowercases the title; for example, "Python tests" gives "Customize
        // python tests".
        row.toggle = new QCheckBox(QStringLiteral("Customize ") + title.toLower(), m_advancedContent);
        row.controls = new ModelChoiceControls(title, m_advancedContent);
        row.follows = captionLabel(followsText, m_advancedContent);
        advanced->addWidget(row.toggle);
        advanced->addWidget(row.controls);
        advanced->addWidget(row.follows);
        // On: a copy of the deep choice at this moment; later deep changes do not reach it.
        connect(row.toggle, &QCheckBox::toggled, this, [this, member](bool on) {
            // Checking a row that already has a value, or unchecking one that has none, leaves the
            // draft alone. render sets the box under a QSignalBlocker, so this handler sees only
            // toggles made through the widget itself.
            if (on == (m_draft.*member).has_value())
                return;
            // Unchecking discards the row's custom choice; checking again later starts afresh from
            // whatever the deep choice is at that moment.
            m_draft.*member = on ? std::optional<ModelChoice>(m_draft.deep) : std::nullopt;
            render();
        });
        // The controls are visible only while the row is checked, so an edit here normally
        // replaces an override that already has a value.
        connect(row.controls, &ModelChoiceControls::choiceEdited, this, [this, member](const ModelChoice &choice) {
            m_draft.*member = choice;
            render();
        });
    }
}

void ModelSettingsView::buildSaveRow(QGroupBox *box, QVBoxLayout *stack)
{
    auto *buttons = new QHBoxLayout;
    m_save = new QPushButton(box);
    // No text is set here; render assigns the label, which reads "Saving…" while a save is
    // running.
    WorkspaceButtonStyle {true, std::nullopt}.apply(m_save);
    m_reload = new QPushButton(QStringLiteral("Reload saved"), box);
    buttons->addWidget(m_save, 0, Qt::AlignVCenter);
    buttons->addWidget(m_reload, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    // Both buttons go through member slots whose enabled state render keeps current.
    connect(m_save, &QPushButton::clicked, this, &ModelSettingsView::save);
    connect(m_reload, &QPushButton::clicked, this, &ModelSettingsView::reload);

    // The message starts empty, and render hides it while it is empty. The normal text colour
    // makes save outcomes read as body text rather than as a caption.
    m_messageLabel = captionLabel(QString(), box);
    m_messageLabel->setForegroundRole(QPalette::WindowText);
    stack->addWidget(m_messageLabel);
}

ModelPreferences ModelSettingsView::stored() const
{
    // Falls back to a default-constructed ModelPreferences when there is no account or the replica
    // holds none, so callers always get a value.
    if (!m_account || !m_account->replica().modelPreferences)
        return ModelPreferences {};
    return *m_account->replica().modelPreferences;
}

// Only non-spontaneous shows reload the draft, that is, those caused by the application itself
// calling show or setVisible. Spontaneous shows from the window system, such as un-minimising,
// keep unsaved edits.
void ModelSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        loadDraft();
}

// Replaces the draft with the stored value and resets the baseline together, so followStored
// treats the fresh draft as unedited.
void ModelSettingsView::loadDraft()
{
    m_draft = stored();
    // Following stored changes starts from the value present now.
    m_lastStored = m_draft;
    render();
}

void ModelSettingsView::followStored()
{
    const ModelPreferences now = stored();
    // Example: stored changes from A to B. If the draft still equals A, it becomes B. If the user
    // had edited it to C, C stays and only the baseline moves to B, so from then on edits are
    // judged against B.
    if (now != m_lastStored) {
        // Unsaved edits are never overwritten.
        if (m_draft == m_lastStored)
            m_draft = now;
        m_lastStored = now;
    }
    render();
}

void ModelSettingsView::followUser()
{
    const std::optional<QUuid> user = userOf(m_account);
    // A userChanged signal that keeps the same id, including none to none, only re-renders.
    if (user != m_lastUser) {
        m_lastUser = user;
        // After the account has finished switching, like a task started for the new user.
        QTimer::singleShot(0, this, [this, user] {
            if (userOf(m_account) == user && isVisible())
                loadDraft();
        });
    }
    render();
}

// Unlike loadDraft, this leaves m_lastStored alone and clears the status message, so a "Saved" or
// error line disappears once the user reverts.
void ModelSettingsView::reload()
{
    m_draft = stored();
    m_message.clear();
    render();
}

void ModelSettingsView::save()
{
    // A second click while a save is in flight is ignored; render also disables the button during
    // that time.
    if (!m_account || m_saving)
        return;
    // The draft is passed by value, so edits made while the request runs do not change what is
    // sent.
    runSave(QPointer<ModelSettingsView>(this), m_account, m_draft);
}

// Static, and it reaches the view only through a guarded pointer, because the view can be
// destroyed while the request is awaited.
QCoro::Task<void> ModelSettingsView::runSave(
    QPointer<ModelSettingsView> view, QPointer<CloudAccount> account, ModelPreferences draft)
{
    view->m_saving = true;
    view->render();
    auto saving = account->saveModels(std::move(draft));
    const CloudResult<void> saved = co_await std::move(saving);
    // If the view was destroyed during the request, the result is dropped.
    if (!view)
        co_return;
    // The error itself is not shown.
    view->m_message = saved ? QStringLiteral("Saved · applies to new tasks")
                            : QStringLiteral("Could not save. Your previous settings are unchanged.");
    // m_saving is cleared only after the message is set, so one render shows both the outcome text
    // and the re-enabled buttons.
    view->m_saving = false;
    view->render();
}

// Rebuilds every widget's state from the draft, m_saving and m_message, so it can be called after
// any change and in any order.
void ModelSettingsView::render()
{
    m_quick->setChoice(m_draft.quick);
    m_deep->setChoice(m_draft.deep);
    for (const OverrideRow &row : m_overrides) {
        const std::optional<ModelChoice> &value = m_draft.*row.member;
        // Blocking signals keeps this programmatic setChecked from reaching the toggled lambda set
        // up in buildOverrideRows.
        const QSignalBlocker block(row.toggle);
        row.toggle->setChecked(value.has_value());
        // An unset override still shows the deep choice in its hidden controls, so checking the
        // box reveals the same value the toggle handler copies into the draft.
        row.controls->setChoice(value.value_or(m_draft.deep));
        row.controls->setVisible(value.has_value());
        row.follows->setVisible(!value.has_value());
    }
    // Save needs no save running, a draft that valid() accepts and a shared credential on the
    // account; Reload needs only that no save is running.
    const bool credential = m_account && m_account->sharedCredential().has_value();
    m_save->setText(m_saving ? QStringLiteral("Saving…") : QStringLiteral("Save model settings"));
    m_save->setEnabled(!m_saving && m_draft.valid() && credential);
    m_reload->setEnabled(!m_saving);
    m_messageLabel->setText(m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());
}

} // namespace brivane

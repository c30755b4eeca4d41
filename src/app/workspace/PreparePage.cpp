/*
 * Builds the preparation page as one column: heading, conversation brief, language, insights,
 * capture, start row and footer, in that order. Each control writes its one setting into a copy of
 * the model's settings, stores the whole copy back and schedules a save. The page never keeps its
 * own state. refresh reads everything back from the model whenever one of its change signals
 * fires, so the controls always show the model. Widgets are built first, then connected, and only
 * then refreshed, because refresh touches every member control.
 */
#include "app/workspace/PreparePage.h"

#include "app/insights/InsightControls.h"
#include "app/kit/PlainLabel.h"
#include "app/kit/PreparePageState.h"
#include "app/kit/ScreenAccessButton.h"
#include "app/kit/ScreenAccessFeedback.h"
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/kit/WorkspaceGroupBoxStyle.h"
#include "app/kit/WorkspaceHeading.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/look/SymbolIcon.h"
#include "app/preparation/ConversationSetupView.h"
#include "app/preparation/PreparationStore.h"
#include "app/session/SessionModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace brivane {

namespace {

// A muted, wrapped label in the workspace font at the given point size, used for every note on the
// page.
QLabel *secondary(const QString &text, QWidget *parent, int size)
{
    QLabel *label = plainLabel(text, parent, true);
    label->setFont(WorkspaceStyle::font(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(WorkspaceStyle::css(WorkspaceStyle::muted())));
    return label;
}

// A group box of the page whose content sits in a column padded 12.
QVBoxLayout *box(const QString &title, QWidget *parent, QVBoxLayout *page, int spacing)
{
    // The group is added to the page here, so callers only fill the returned column; the group's
    // own layout holds just the padded content widget.
    auto *group = new QGroupBox(title, parent);
    QVBoxLayout *layout = WorkspaceGroupBoxStyle::apply(group);
    auto *content = new QWidget(group);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(spacing);
    layout->addWidget(content);
    page->addWidget(group);
    return column;
}

// An icon and a text, as a label with an icon.
QWidget *iconLabel(const QString &symbol, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *image = new QLabel(row);
    // The symbol name is kept on the label beside its tinted 16-pixel pixmap.
    image->setProperty("symbol", symbol);
    image->setPixmap(tintedSymbol(symbol, 16, WorkspaceStyle::accent()));
    layout->addWidget(image);
    layout->addWidget(plainLabel(text, row, true), 1);
    return row;
}

} // namespace

PreparePage::PreparePage(
    SessionModel &model, PreparationStore &preparation, InsightViewModel *insights, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
{
    // The workspace's page area scrolls the page; the page itself does not.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(20);

    // 1–2. Heading and the brief.
    page->addWidget(
        new WorkspaceHeading(PreparePageState::eyebrow, PreparePageState::title, PreparePageState::subtitle, this));
    // The brief's review callback is forwarded as this page's reviewRequested signal.
    m_setup = new ConversationSetupView(
        &model, &preparation, [this] { Q_EMIT reviewRequested(); }, this);
    page->addWidget(m_setup);

    buildLanguageBox(page);
    // 4. Insights.
    QVBoxLayout *insightBox = box(PreparePageState::insightsBox, this, page, 10);
    // Without an insight view model the Insights box is still shown, but empty.
    if (insights)
        insightBox->addWidget(new InsightControls(insights, this));
    buildCaptureBox(page, model);
    buildStartRow(page);
    buildFooter(page);
    connectControls(model);
    // Runs once here so the controls show the model's current settings before any change signal
    // arrives.
    refresh();
}

// 3. Conversation language.
void PreparePage::buildLanguageBox(QVBoxLayout *page)
{
    QVBoxLayout *language = box(PreparePageState::languageBox, this, page, 10);
    auto *picker = new QHBoxLayout;
    picker->setSpacing(0);
    QLabel *pickerLabel = plainLabel(PreparePageState::languageLabel, this);
    picker->addWidget(pickerLabel);
    picker->addSpacing(12);
    // Exclusive, so checking one language in refresh unchecks the others.
    m_language = new QButtonGroup(this);
    m_language->setExclusive(true);
    // Each button's id is the language's integer value, not its position. The click handler casts
    // the id back to the language, and refresh and languageOption look buttons up by that value.
    for (ConversationLanguage option : allConversationLanguages) {
        auto *button = new QPushButton(PreparePageState::languageOption(option), this);
        button->setCheckable(true);
        // Reads as, for example, "<languageLabel>: <option>", so a screen reader names the picker
        // with each choice.
        button->setAccessibleName(PreparePageState::languageLabel + QStringLiteral(": ") + button->text());
        m_language->addButton(button, static_cast<int>(option));
        picker->addWidget(button);
    }
    picker->addStretch(1);
    language->addLayout(picker);
    // Empty until refresh fills it with the note for the selected language.
    m_languageNote = secondary(QString(), this, 13);
    language->addWidget(m_languageNote);
}

// 5. Automatic capture.
void PreparePage::buildCaptureBox(QVBoxLayout *page, SessionModel &model)
{
    QVBoxLayout *capture = box(PreparePageState::captureBox, this, page, 13);
    auto *worksRow = new QHBoxLayout;
    worksRow->addWidget(secondary(PreparePageState::worksAcross, this, 13), 1);
    m_screenAccess = new ScreenAccessButton(&model, this);
    worksRow->addWidget(m_screenAccess);
    capture->addLayout(worksRow);
    m_feedback = new ScreenAccessFeedback(&model, this);
    capture->addWidget(m_feedback);
    capture->addWidget(iconLabel(QStringLiteral("speaker.wave.2"), PreparePageState::systemAudio, this));
    capture->addWidget(iconLabel(QStringLiteral("display"), PreparePageState::screenContent, this));
    capture->addWidget(secondary(PreparePageState::screenDefaults, this, 12));
    m_screenCapture = new QCheckBox(QStringLiteral("Screen capture"), this);
    capture->addWidget(m_screenCapture);
    m_autoScreen = new QCheckBox(QStringLiteral("Automatically read screen changes"), this);
    capture->addWidget(m_autoScreen);
    capture->addWidget(secondary(PreparePageState::captureNote, this, 11));
}

// 6. Start row.
void PreparePage::buildStartRow(QVBoxLayout *page)
{
    auto *start = new QHBoxLayout;
    auto *notes = new QVBoxLayout;
    notes->setSpacing(5);
    notes->addWidget(secondary(PreparePageState::inputsConnect, this, 11));
    notes->addWidget(secondary(PreparePageState::aiAccount, this, 11));
    start->addLayout(notes, 1);
    m_demo = new QPushButton(PreparePageState::demoTitle, this);
    // Both buttons get the same label width so they line up; only Start is styled as the primary
    // one.
    WorkspaceButtonStyle {.primary = false, .labelWidth = PreparePageState::startButtonWidth}.apply(m_demo);
    // No text yet: refresh sets it from the model's busy state.
    m_start = new QPushButton(this);
    WorkspaceButtonStyle {.primary = true, .labelWidth = PreparePageState::startButtonWidth}.apply(m_start);
    start->addWidget(m_demo, 0, Qt::AlignTop);
    start->addWidget(m_start, 0, Qt::AlignTop);
    page->addLayout(start);
}

// 7–9. Status, privacy, export.
void PreparePage::buildFooter(QVBoxLayout *page)
{
    m_status = secondary(QString(), this, 13);
    m_status->setObjectName(QStringLiteral("startup-status"));
    page->addWidget(m_status);
    page->addWidget(secondary(PreparePageState::privacy, this, 11));
    m_export = new QPushButton(PreparePageState::exportTitle, this);
    auto *exportRow = new QHBoxLayout;
    exportRow->addWidget(m_export);
    exportRow->addStretch(1);
    page->addLayout(exportRow);
    // Keeps the sections packed at the top when the page is taller than its content.
    page->addStretch(1);
}

// Each control writes its setting into the model and saves; the page follows the model.
void PreparePage::connectControls(SessionModel &model)
{
    // idClicked and clicked fire only on user clicks, not on setChecked, so refresh updating these
    // controls never loops back into a save.
    connect(m_language, &QButtonGroup::idClicked, this, [this](int id) {
        if (!m_model)
            return;
        Settings settings = m_model->settings();
        settings.setConversationLanguage(static_cast<ConversationLanguage>(id));
        m_model->setSettings(settings);
        m_model->scheduleSave();
    });
    connect(m_screenCapture, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_model)
            return;
        Settings settings = m_model->settings();
        settings.setScreenCaptureEnabled(on);
        m_model->setSettings(settings);
        m_model->scheduleSave();
    });
    connect(m_autoScreen, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_model)
            return;
        Settings settings = m_model->settings();
        // This setting is a plain field, unlike the language and screen capture settings, which go
        // through setters.
        settings.autoScreen = on;
        m_model->setSettings(settings);
        m_model->scheduleSave();
    });
    connect(m_demo, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->startDemo();
    });
    // runStart takes its own pointer to the model, so the coroutine can tell if the model is gone
    // before it starts.
    connect(m_start, &QPushButton::clicked, this, [this] { runStart(m_model); });
    connect(m_export, &QPushButton::clicked, this, &PreparePage::exportRequested);

    // Any of these five changes reruns the whole refresh; the settings handlers above trigger it
    // through settingsChanged.
    for (auto signal : {&SessionModel::settingsChanged, &SessionModel::activeChanged, &SessionModel::busyChanged,
             &SessionModel::statusChanged, &SessionModel::transcriptsChanged})
        connect(&model, signal, this, &PreparePage::refresh);
}

// The index is a ConversationLanguage value, as the ids are assigned in buildLanguageBox; an index
// with no button gives null.
QAbstractButton *PreparePage::languageOption(int index) const
{
    return m_language->button(index);
}

// The pointer is taken by value, so the coroutine holds it across its suspension independent of
// the page.
QCoro::Task<void> PreparePage::runStart(QPointer<SessionModel> model)
{
    if (!model)
        co_return;
    // The task is stored and then awaited, so this coroutine finishes only when startLive's task
    // completes.
    auto starting = model->startLive(false);
    co_await std::move(starting);
}

void PreparePage::refresh()
{
    if (!m_model)
        return;
    const Settings &settings = m_model->settings();
    // One flag, from whether a session is active and whether the model is busy, enables the
    // language picker, Demo and Start together.
    const bool enabled = PreparePageState::sessionControlsEnabled(m_model->active(), m_model->busy());

    const ConversationLanguage language = settings.conversationLanguage();
    // Relies on every stored language having a button, as the picker creates one for each entry of
    // allConversationLanguages.
    m_language->button(static_cast<int>(language))->setChecked(true);
    for (QAbstractButton *button : m_language->buttons())
        button->setEnabled(enabled);
    m_languageNote->setText(PreparePageState::languageNote(language));

    const bool screen = settings.screenCaptureEnabled();
    m_screenCapture->setChecked(screen);
    m_autoScreen->setChecked(settings.autoScreen);
    // Automatic screen reading is enabled or disabled from the screen capture setting; its checked
    // state still follows its own setting.
    m_autoScreen->setEnabled(PreparePageState::autoScreenEnabled(screen));

    m_demo->setEnabled(enabled);
    m_start->setEnabled(enabled);
    // The Start label changes with the busy state, so it shows progress while a start is running.
    m_start->setText(PreparePageState::startTitle(m_model->busy()));
    m_status->setText(m_model->status());
    // Export is offered only once the model holds at least one transcript.
    m_export->setVisible(!m_model->transcripts().isEmpty());
}

} // namespace brivane

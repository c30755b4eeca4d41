/*
 * Shows one recorded conversation in a fixed-size, window-modal sheet. The Content tab bar picks
 * what rebuild() puts in the scroll area. Overview shows a status line, a note and the insight
 * report, and Review shows the session review view. Any other tab shows the timeline, where a
 * second bar picks the transcript, AI prompts, insights or screen text. Every tab change builds a
 * fresh content widget, and the status text is refreshed whenever the account's replica changes.
 * Export runs as a detached coroutine that updates the sheet only if it still exists, while delete
 * asks for confirmation before calling the account.
 */
#include "app/history/HistoryDetailView.h"

#include "app/account/CloudAccount.h"
#include "app/history/HistoryExport.h"
#include "app/history/HistoryText.h"
#include "app/insights/InsightCard.h"
#include "app/insights/InsightReportView.h"
#include "app/journal/ReviewAPI.h"
#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceButtonStyle.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/review/AccountReviewSource.h"
#include "app/review/SessionEvidenceView.h"
#include "app/review/SessionReviewView.h"
#include "platform/files/FileChooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace brivane {

namespace {

// Width and height passed to setFixedSize, so the sheet cannot be resized.
constexpr int sheetWidth = 760;
constexpr int sheetHeight = 660;

QLabel *text(const QString &value, QWidget *parent, const QFont &font = WorkspaceStyle::font(14),
    const QColor &colour = WorkspaceStyle::ink(), bool selectable = false)
{
    QLabel *label = plainLabel(value, parent, true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(WorkspaceStyle::css(colour)));
    // Only labels that ask for it become selectable, by both mouse and keyboard.
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QTabBar *segmented(const QStringList &titles, const QString &name, QWidget *parent)
{
    auto *bar = new QTabBar(parent);
    bar->setAccessibleName(name);
    // Tabs keep their natural width, and no base line is drawn under them.
    bar->setExpanding(false);
    bar->setDrawBase(false);
    for (const QString &title : titles)
        bar->addTab(title);
    return bar;
}

} // namespace

// The sheet starts on the first entry of each tab list. The account may be null: the status then
// uses an empty replica and deletion does nothing.
HistoryDetailView::HistoryDetailView(
    const CloudInterview &record, CloudAccount *account, HistoryServices services, QWidget *parent)
    : QDialog(parent)
    , m_record(record)
    , m_account(account)
    , m_services(std::move(services))
    , m_reviewSource(new AccountReviewSource(account, this))
    , m_tab(HistoryText::tabs.first())
    , m_timelineTab(HistoryText::timelineTabs.first())
{
    setWindowTitle(m_record.title);
    // Window-modal: it blocks only its parent window, not the whole application.
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, WorkspaceStyle::paper());
    palette.setColor(QPalette::WindowText, WorkspaceStyle::ink());
    palette.setColor(QPalette::Base, WorkspaceStyle::white());
    palette.setColor(QPalette::Text, WorkspaceStyle::ink());
    palette.setColor(QPalette::Highlight, WorkspaceStyle::accent());
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);

    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(text(m_record.title, this, WorkspaceStyle::font(22)), 1);
    m_done = new QPushButton(HistoryText::done, this);
    WorkspaceButtonStyle {}.apply(m_done);
    titleRow->addWidget(m_done);
    layout->addLayout(titleRow);
    layout->addWidget(text(m_record.interviewed_on, this, WorkspaceStyle::font(14), WorkspaceStyle::muted()));

    m_tabs = segmented(HistoryText::tabs, QStringLiteral("Content"), this);
    layout->addWidget(m_tabs);
    m_timelineTabs = segmented(HistoryText::timelineTabs, QStringLiteral("Timeline content"), this);
    layout->addWidget(m_timelineTabs);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_scroll, 1);

    // The error label starts empty; refreshExport hides it until an export reports an error.
    m_errorLabel = text({}, this, WorkspaceStyle::font(14), QColor(Qt::red));
    layout->addWidget(m_errorLabel);

    auto *buttons = new QHBoxLayout;
    m_export = new QPushButton(HistoryText::exportButton, this);
    WorkspaceButtonStyle {}.apply(m_export);
    buttons->addWidget(m_export);
    buttons->addStretch(1);
    m_delete = new QPushButton(HistoryText::deleteDetailButton, this);
    WorkspaceButtonStyle {}.apply(m_delete);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);

    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_export, &QPushButton::clicked, this, &HistoryDetailView::startExport);
    connect(m_delete, &QPushButton::clicked, this, &HistoryDetailView::confirmDelete);
    // QList::value returns an empty string for index -1, and setTab rejects that.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { setTab(HistoryText::tabs.value(index)); });
    connect(m_timelineTabs, &QTabBar::currentChanged, this,
        [this](int index) { setTimelineTab(HistoryText::timelineTabs.value(index)); });
    // Status updates follow replica changes only when an account exists.
    if (account != nullptr)
        connect(account, &CloudAccount::replicaChanged, this, &HistoryDetailView::refreshStatus);

    // Sets the export button's text and the error label's visibility before the first tab is
    // built.
    refreshExport();
    rebuild();
}

void HistoryDetailView::setTab(const QString &tab)
{
    // An unknown or already current tab does nothing. Otherwise the bar is synced; its re-emitted
    // signal hits the equality check and stops there.
    if (!HistoryText::tabs.contains(tab) || tab == m_tab)
        return;
    m_tab = tab;
    m_tabs->setCurrentIndex(int(HistoryText::tabs.indexOf(tab)));
    rebuild();
}

void HistoryDetailView::setTimelineTab(const QString &tab)
{
    if (!HistoryText::timelineTabs.contains(tab) || tab == m_timelineTab)
        return;
    m_timelineTab = tab;
    m_timelineTabs->setCurrentIndex(int(HistoryText::timelineTabs.indexOf(tab)));
    rebuild();
}

void HistoryDetailView::rebuild()
{
    // The second tab bar is shown only on the Timeline tab.
    m_timelineTabs->setVisible(m_tab == QStringLiteral("Timeline"));
    // A new content widget is made on every rebuild; QScrollArea::setWidget deletes the previous
    // one together with its labels.
    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(18);
    if (m_tab == QStringLiteral("Overview")) {
        fillOverview(column);
    } else if (m_tab == QStringLiteral("Review")) {
        column->addWidget(new SessionReviewView(m_record.id, m_record.content.review, m_reviewSource, m_content));
    } else {
        fillTimeline(column);
    }
    column->addStretch(1);
    m_scroll->setWidget(m_content);
}

void HistoryDetailView::fillOverview(QVBoxLayout *layout)
{
    // The status label is created before refreshStatus so its text is filled in at once.
    m_status = text({}, m_content, WorkspaceStyle::font(15, QFont::DemiBold));
    layout->addWidget(m_status);
    refreshStatus();
    layout->addWidget(text(HistoryText::overviewNote, m_content));
    layout->addWidget(new InsightReportView(m_record.analysis, m_services.urlOpener, m_content));
}

void HistoryDetailView::fillTimeline(QVBoxLayout *layout)
{
    const CloudSessionContent &content = m_record.content;
    // Adds a box with a bold heading to the tab's column and returns the box's layout; the box is
    // the parent of the entries placed under the heading.
    const auto block = [&](const QString &heading) {
        auto *box = new QWidget(m_content);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(text(heading, box, WorkspaceStyle::font(15, QFont::DemiBold)));
        layout->addWidget(box);
        return column;
    };
    if (m_timelineTab == QStringLiteral("Transcript")) {
        // The evidence view gets the account and its own ReviewAPI on the configured service URL,
        // and sits above the transcript even when the transcript is empty.
        auto services = SessionEvidenceView::Services::of(
            m_account.data(), std::make_shared<ReviewAPI>(m_services.serviceBaseUrl));
        layout->addWidget(new SessionEvidenceView(m_record.id, std::move(services), m_content));
        if (content.conversation.isEmpty())
            layout->addWidget(
                text(HistoryText::noTranscript, m_content, WorkspaceStyle::font(14), WorkspaceStyle::muted()));
        for (const Transcript &segment : content.conversation) {
            QVBoxLayout *column = block(HistoryText::transcriptHeading(segment));
            column->addWidget(
                text(segment.text, column->parentWidget(), WorkspaceStyle::font(14), WorkspaceStyle::ink(), true));
        }
    } else if (m_timelineTab == QStringLiteral("AI prompts")) {
        if (content.prompts.isEmpty())
            layout->addWidget(
                text(HistoryText::noPrompts, m_content, WorkspaceStyle::font(14), WorkspaceStyle::muted()));
        for (const PromptEntry &prompt : content.prompts) {
            QVBoxLayout *column = block(HistoryText::promptHeading(prompt));
            QWidget *box = column->parentWidget();
            column->addWidget(text(prompt.body, box, WorkspaceStyle::font(14), WorkspaceStyle::ink(), true));
            for (const QString &bullet : prompt.bullets)
                column->addWidget(text(HistoryText::bulletLine(bullet), box));
        }
    } else if (m_timelineTab == QStringLiteral("Insights")) {
        if (m_record.analysis) {
            for (const InsightEntry &entry : m_record.analysis->insights)
                layout->addWidget(new InsightCard(entry, 12, m_services.urlOpener, m_content));
        }
    } else {
        // An empty screen text is replaced by the no-screen-text message, shown in monospaced
        // type.
        const QString screen = content.screenText.isEmpty() ? HistoryText::noScreenText : content.screenText;
        layout->addWidget(text(screen, m_content, WorkspaceStyle::monospaced(13), WorkspaceStyle::ink(), true));
    }
}

void HistoryDetailView::refreshStatus()
{
    // Returns while there is no status label to update.
    if (!m_status)
        return;
    // Without an account, the status is computed from a default AccountReplica.
    m_status->setText(HistoryText::overviewStatus(m_account ? m_account->replica() : AccountReplica(), m_record.id));
}

void HistoryDetailView::refreshExport()
{
    // While exporting, the button shows the exporting text and is disabled, so a second export
    // cannot be started from it.
    m_export->setText(m_exporting ? HistoryText::exporting : HistoryText::exportButton);
    m_export->setEnabled(!m_exporting);
    m_errorLabel->setText(m_exportError);
    m_errorLabel->setVisible(!m_exportError.isEmpty());
}

void HistoryDetailView::startExport()
{
    // The click is ignored while an export is running or when no file chooser was supplied.
    if (m_exporting || !m_services.fileChooser)
        return;
    const std::optional<QString> path = m_services.fileChooser->chooseSaveFile(this, HistoryText::exportButton,
        HistoryText::proposedExportName(m_record.interviewed_on), HistoryText::exportFilterName,
        {QStringLiteral("json")});
    // A cancelled or empty path leaves the sheet's state unchanged.
    if (!path || path->isEmpty())
        return;
    m_exporting = true;
    m_exportError.clear();
    refreshExport();
    // The coroutine is started but not awaited; the sheet is passed as a QPointer so the task can
    // tell whether the sheet still exists.
    exportTask(QPointer<HistoryDetailView>(this), m_record, m_account, *path, m_services);
}

// Not tied to the sheet: closing it does not stop the export, the file is still written.
QCoro::Task<void> HistoryDetailView::exportTask(QPointer<HistoryDetailView> self, CloudInterview record,
    QPointer<CloudAccount> account, QString path, HistoryServices services)
{
    auto running = HistoryExport::run(std::move(record), std::move(account), std::move(path), std::move(services));
    const QString error = co_await std::move(running);
    // If the sheet was closed in the meantime, the returned error text is dropped.
    if (!self)
        co_return;
    self->m_exporting = false;
    // An empty error text hides the error label in refreshExport.
    self->m_exportError = error;
    self->refreshExport();
    Q_EMIT self->exportFinished();
}

void HistoryDetailView::confirmDelete()
{
    // While a confirmation box exists, further delete clicks are ignored.
    if (m_confirmation)
        return;
    const bool signedIn = m_account && m_account->user();
    m_confirmation = new QMessageBox(this);
    m_confirmation->setAttribute(Qt::WA_DeleteOnClose);
    // Plain text, so the title is shown literally and not read as markup.
    m_confirmation->setTextFormat(Qt::PlainText);
    m_confirmation->setWindowTitle(HistoryText::deleteDetailTitle);
    m_confirmation->setText(HistoryText::deleteDetailTitle + QStringLiteral("\n") + m_record.title);
    m_confirmation->setInformativeText(HistoryText::detailDeleteMessage(signedIn));
    QPushButton *remove = m_confirmation->addButton(HistoryText::deletePermanently, QMessageBox::DestructiveRole);
    m_confirmation->addButton(HistoryText::cancel, QMessageBox::RejectRole);
    // Deletion is requested only if the account still exists; the sheet closes as accepted either
    // way.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_account)
            m_account->deleteInterview(m_record.id);
        accept();
    });
    m_confirmation->open();
}

QStringList HistoryDetailView::shownTexts() const
{
    QStringList texts;
    // Gives an empty list before any content has been built.
    if (m_content == nullptr)
        return texts;
    for (const QLabel *label : m_content->findChildren<QLabel *>()) {
        // Only the rows of this view, not those inside embedded views.
        QWidget *owner = label->parentWidget();
        // For example, a transcript label whose parent box is a child of m_content counts. A label
        // whose parent is an evidence view, insight card or insight report is skipped, and deeper
        // labels never match.
        if (owner == m_content || owner->parentWidget() == m_content) {
            if (qobject_cast<SessionEvidenceView *>(owner) == nullptr && qobject_cast<InsightCard *>(owner) == nullptr
                && qobject_cast<InsightReportView *>(owner) == nullptr)
                texts.append(label->text());
        }
    }
    return texts;
}

} // namespace brivane

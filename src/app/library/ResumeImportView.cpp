/*
 * Builds and drives the resume import dialog: choosing a file, reading it on a worker thread,
 * reviewing the extracted name and text, and handing on the result. Everything shown lives in
 * m_state, a ResumeImportState; widget handlers write into it and call refresh, which pushes the
 * whole state back into the widgets. chooseFile starts a reading in the global thread pool under a
 * new request id and its own cancel token; a QFutureWatcher brings the outcome back to the GUI
 * thread, where apply passes it to the state, which drops outcomes of requests that are no longer
 * current. Closing the dialog, by accept or reject, runs through done, which forgets the request
 * and cancels the token without waiting for the reading.
 */
#include "app/library/ResumeImportView.h"

#include "app/kit/WorkspaceButtonStyle.h"
#include "app/kit/WorkspaceFieldStyle.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/look/Brand.h"
#include "platform/files/FileChooser.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrentRun>

namespace brivane {

namespace {

constexpr int margin = 28;
constexpr int rowSpacing = 16;
constexpr int contentSpacing = 14;
constexpr int editorHeight = 240;
constexpr int editorInset = 8;
constexpr int editorRadius = 6;
constexpr int titlePixels = 22;
constexpr int headlinePixels = 13;
constexpr int calloutPixels = 12;
constexpr int captionPixels = 11;

QLabel *label(const QString &text, int pixels, const QColor &colour, bool bold = false)
{
    auto *result = new QLabel(text);
    // Plain text format so extracted or typed text is never read as markup.
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    result->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; color: %2; font-weight: %3; }")
                              .arg(pixels)
                              .arg(colour.name(), bold ? QStringLiteral("700") : QStringLiteral("400")));
    return result;
}

} // namespace

ResumeImportView::ResumeImportView(
    FileChooser *chooser, std::shared_ptr<const PdfEngine> pdf, SaveAction onSave, QWidget *parent, IdSource newId)
    : QDialog(parent)
    , m_chooser(chooser)
    , m_pdf(std::move(pdf))
    , m_onSave(std::move(onSave))
    , m_newId(std::move(newId))
{
    setWindowTitle(QStringLiteral("Import a resume"));
    setModal(true);
    setFixedSize(sheetWidth, sheetHeight);
    setObjectName(QStringLiteral("resumeImportSheet"));
    // The object-name selector limits the paper background to this dialog itself.
    setStyleSheet(QStringLiteral("QDialog#resumeImportSheet { background: %1; }").arg(WorkspaceStyle::paper().name()));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(rowSpacing);

    layout->addWidget(label(QStringLiteral("Import a resume"), titlePixels, WorkspaceStyle::ink(), true));
    layout->addWidget(label(QStringLiteral("PDF, DOCX, TXT or Markdown · up to 10 MB. Each import creates a separate "
                                           "version in Knowledge."),
        calloutPixels, WorkspaceStyle::muted()));

    // Stretch factor 1 gives the scroll area all spare height, keeping the caption and buttons at
    // the bottom.
    layout->addWidget(buildScroll(), 1);

    layout->addWidget(label(QStringLiteral("Extraction stays on your computer. Saving syncs only this reviewed text to "
                                           "your private account. The original file is not uploaded. Scanned PDFs "
                                           "need a text-based export."),
        captionPixels, WorkspaceStyle::muted()));

    buildButtons(layout);
    // The first refresh hides the review and the error and disables saving, since nothing is
    // loaded.
    refresh();
}

// The scrolling middle of the sheet: the file row, the error and the review.
QScrollArea *ResumeImportView::buildScroll()
{
    // The scroll area and its content are kept in members because refresh resizes the content for
    // the viewport's width.
    auto *scroll = m_scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without horizontal scrolling the content follows the viewport's width, so long labels wrap.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = m_content = new QWidget;
    content->setObjectName(QStringLiteral("resumeImportContent"));
    content->setStyleSheet(
        QStringLiteral("QWidget#resumeImportContent { background: %1; }").arg(WorkspaceStyle::paper().name()));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(contentSpacing);

    buildChooseRow(column);
    // Empty at first; refresh shows it only when the state holds an error.
    m_error = label(QString(), calloutPixels, QColor(Qt::red));
    column->addWidget(m_error);
    buildReview(column);
    column->addStretch();

    scroll->setWidget(content);
    return scroll;
}

// The choose button with the reading indicator beside it.
void ResumeImportView::buildChooseRow(QVBoxLayout *column)
{
    auto *chooseRow = new QHBoxLayout;
    m_choose = new QPushButton;
    WorkspaceButtonStyle {}.apply(m_choose);
    connect(m_choose, &QPushButton::clicked, this, &ResumeImportView::chooseFile);
    m_progress = new QProgressBar;
    // A range of 0 to 0 makes the bar an indefinite busy indicator.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(80, 6);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; } "
                                             "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                                  .arg(WorkspaceStyle::line().name(), Brand::jade().name()));
    m_reading = label(QStringLiteral("Reading on this computer…"), calloutPixels, WorkspaceStyle::muted());
    // Kept on one line so it stays beside the bar.
    m_reading->setWordWrap(false);
    chooseRow->addWidget(m_choose);
    chooseRow->addWidget(m_progress);
    chooseRow->addWidget(m_reading);
    chooseRow->addStretch();
    column->addLayout(chooseRow);
}

// The name, the warning and the editable text with its counter.
void ResumeImportView::buildReview(QVBoxLayout *column)
{
    m_review = new QWidget;
    auto *review = new QVBoxLayout(m_review);
    review->setContentsMargins(0, 0, 0, 0);
    review->setSpacing(contentSpacing);
    m_title = new QLineEdit;
    m_title->setPlaceholderText(QStringLiteral("Resume name, e.g. Anthropic EM — September"));
    WorkspaceFieldStyle::apply(m_title);
    // textEdited fires only for the user's typing, not for refresh's setText, so refresh does not
    // feed back into the state.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &title) {
        m_state.title = title;
        refresh();
    });
    review->addWidget(m_title);
    m_warning = label(QString(), calloutPixels, WorkspaceStyle::muted());
    review->addWidget(m_warning);
    review->addWidget(label(QStringLiteral("Review extracted text"), headlinePixels, WorkspaceStyle::ink(), true));
    m_text = new QPlainTextEdit;
    m_text->setFixedHeight(editorHeight);
    m_text->setStyleSheet(
        QStringLiteral("QPlainTextEdit { font-size: 14px; padding: %1px; background: white; "
                       "border: 1px solid %2; border-radius: %3px; color: %4; }")
            .arg(editorInset)
            .arg(WorkspaceStyle::line().name(), QString::number(editorRadius), WorkspaceStyle::ink().name()));
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires for refresh's own setPlainText; the comparison stops that echo.
        if (m_text->toPlainText() == m_state.text)
            return;
        m_state.text = m_text->toPlainText();
        refresh();
    });
    review->addWidget(m_text);
    m_counter = label(QString(), captionPixels, WorkspaceStyle::muted());
    review->addWidget(m_counter);
    column->addWidget(m_review);
}

void ResumeImportView::buildButtons(QVBoxLayout *layout)
{
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = new QPushButton(QStringLiteral("Save resume"));
    m_save->setAutoDefault(false);
    WorkspaceButtonStyle {.primary = true, .labelWidth = std::nullopt}.apply(m_save);
    connect(m_save, &QPushButton::clicked, this, &ResumeImportView::save);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
}

ResumeImportView::~ResumeImportView()
{
    // Never waits: the reading holds only copies and ends by itself at its next
    // cancellation point (a bounded wait in the PDF engine).
    stopReading();
}

void ResumeImportView::chooseFile()
{
    // The choose button is disabled while loading; this guards other calls too, so at most one
    // reading runs.
    if (m_state.loading)
        return;
    const std::optional<QString> path
        = m_chooser->chooseFile(this, QStringLiteral("Choose a resume"), QStringLiteral("Resumes"), extensions);
    // A dismissed chooser or an empty path leaves the state untouched.
    if (!path || path->isEmpty())
        return;

    // The id tells this reading's outcome apart from those of earlier requests.
    const QUuid request = m_newId();
    m_state.begin(request);
    // Each reading gets its own token; stopReading cancels only the current one.
    m_cancel = CancelToken();
    refresh();

    // The reading gets copies only: the sheet may close while it runs.
    const CancelToken cancel = m_cancel;
    // The shared_ptr copy keeps the PDF engine alive for the reading even if the sheet goes first.
    m_extraction = QtConcurrent::run(QThreadPool::globalInstance(),
        [path = *path, pdf = m_pdf, cancel] { return ResumeDocument::read(path, *pdf, cancel); });
    // Parented to the sheet, so if the sheet is destroyed the watcher goes with it and apply never
    // runs.
    auto *watcher = new QFutureWatcher<std::expected<ImportedResume, ResumeReadError>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request, cancel] {
        // deleteLater, since the watcher is still emitting the signal being handled.
        watcher->deleteLater();
        // The token is read when the reading ends, so a cancellation during it makes succeed drop
        // the result.
        apply(request, watcher->future().result(), cancel.isCancelled());
    });
    watcher->setFuture(m_extraction);
}

void ResumeImportView::apply(
    const QUuid &request, const std::expected<ImportedResume, ResumeReadError> &outcome, bool cancelled)
{
    if (outcome)
        m_state.succeed(request, *outcome, cancelled);
    else
        m_state.fail(request, outcome.error().description());
    // The future is released only for the current request once its loading has ended; after close
    // the request id is empty, so a late outcome changes nothing here.
    if (m_state.requestID == request && !m_state.loading)
        m_extraction = {};
    refresh();
}

void ResumeImportView::stopReading()
{
    // The request is forgotten before cancelling, so any outcome that still arrives is ignored.
    m_state.close();
    m_cancel.cancel();
}

void ResumeImportView::save()
{
    // Saving needs a loaded text, no reading in progress, and a title and text within the limits.
    if (!m_state.canSave())
        return;
    if (m_onSave)
        m_onSave(m_state.item(m_newId()));
    // accept closes through done, which stops any reading.
    accept();
}

void ResumeImportView::done(int result)
{
    // Every way of closing the dialog passes through here.
    stopReading();
    QDialog::done(result);
}

void ResumeImportView::refresh()
{
    m_choose->setText(m_state.chooseLabel());
    m_choose->setEnabled(!m_state.loading);
    m_progress->setVisible(m_state.loading);
    m_reading->setVisible(m_state.loading);
    m_error->setText(m_state.error);
    m_error->setVisible(!m_state.error.isEmpty());
    m_review->setVisible(m_state.loaded);
    // Set only when the values differ, so the user's typing keeps its cursor position.
    if (m_title->text() != m_state.title)
        m_title->setText(m_state.title);
    m_warning->setText(m_state.warning.value_or(QString()));
    m_warning->setVisible(m_state.warning.has_value());
    // setPlainText would move the cursor and reset undo, so it runs only for changes from the
    // state.
    if (m_text->toPlainText() != m_state.text)
        m_text->setPlainText(m_state.text);
    m_counter->setText(m_state.counterText());
    m_save->setEnabled(m_state.canSave());

    // The scroll area sizes its content from the minimum size hint, which leaves wrapped
    // labels on one line; the content's height for the actual width keeps rows apart.
    m_content->layout()->activate();
    // Recomputed on each refresh because showing the review, warning or error changes the needed
    // height.
    m_content->setMinimumHeight(m_content->layout()->totalHeightForWidth(m_scroll->viewport()->width()));
}

} // namespace brivane

/*
 * Shows the knowledge library page by page from a KnowledgeBrowserState, which decides the page,
 * the entries and the messages. Model and account signals call mirror, which copies user, access,
 * structure and entries into the state, and then render. User actions call a state method and then
 * changed, which announces a new selection, opens or closes the folder and resume sheets, and
 * renders. render replaces the page body each time and keeps the bookshelf top with its search
 * field. While the editor shows the same entry, it updates the editor in place. Reorders render at
 * once and save in a coroutine that renders again when done.
 */
#include "app/library/KnowledgeView.h"

#include "app/account/CloudAccount.h"
#include "app/accountview/SyncStatus.h"
#include "app/kit/PlainLabel.h"
#include "app/kit/WorkspaceCard.h"
#include "app/kit/WorkspaceEmpty.h"
#include "app/kit/WorkspaceFieldStyle.h"
#include "app/kit/WorkspaceFlow.h"
#include "app/kit/WorkspaceGallery.h"
#include "app/kit/WorkspaceHeading.h"
#include "app/kit/WorkspaceStyle.h"
#include "app/kit/WorkspaceText.h"
#include "app/library/KnowledgeEditorRefresh.h"
#include "app/library/KnowledgeEntryRow.h"
#include "app/library/KnowledgeOrderSave.h"
#include "app/library/LibraryFolderSheet.h"
#include "app/library/LibraryReorderHandle.h"
#include "app/library/LibraryReorderTarget.h"
#include "app/library/LibraryWidgets.h"
#include "app/library/ResumeImportView.h"
#include "app/library/WorkspaceArchiveView.h"
#include "app/look/LiteralMnemonic.h"
#include "app/session/SessionModel.h"
#include "core/foundation/Uuid.h"
#include "core/library/KnowledgeEntryFields.h"
#include "platform/files/FileChooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSettings>
#include <QStandardItemModel>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace brivane {

namespace {

using namespace LibraryWidgets;

// Spacing between page blocks; entryWidth caps the reader and editor columns.
constexpr int pageSpacing = 26;
constexpr int entrySpacing = 24;
constexpr int entryWidth = 760;
constexpr int sectionPadding = 22;
// Entry rows built at once, then per event-loop turn.
constexpr qsizetype firstRows = 60;
// Example: 300 results build rows 0–59 at once, rows 60–179 on the next turn and rows 180–299 on
// the turn after.
constexpr qsizetype laterRows = 120;

const QString resumeNote
    = QStringLiteral("Choose one resume for each conversation in Prepare. Other resume versions will "
                     "stay out of that conversation’s context.");
const QString restoreNote = QStringLiteral("Restore archived items from Knowledge → Archived.");
const QString privateNote = QStringLiteral("Only you can access this item.");

// Returns a parentless widget with a column layout and hands the layout back through the pointer.
// Adding the widget to a layout parents it.
QWidget *stack(int spacing, QVBoxLayout **layout)
{
    auto *widget = new QWidget;
    *layout = column(widget, spacing);
    return widget;
}

QWidget *detailValue(const QString &label, const QString &value)
{
    auto *widget = new QWidget;
    auto *layout = column(widget, 6);
    layout->addWidget(muted(label, 12));
    layout->addWidget(selectable(value, 14));
    return widget;
}

WorkspaceEmpty *emptyState(const QString &title, const QString &subtitle, const QString &symbol)
{
    auto *view = new WorkspaceEmpty(title, subtitle);
    view->setSymbol(symbol);
    return view;
}

QLabel *fieldLabel(const QString &text)
{
    QLabel *label = plainLabel(text, nullptr);
    label->setFont(WorkspaceStyle::font(14, QFont::Medium));
    return label;
}

QPlainTextEdit *textEditor(const QString &text, int size, int inset)
{
    auto *editor = new QPlainTextEdit;
    editor->setPlainText(text);
    editor->setFont(WorkspaceStyle::font(size));
    // Tab moves focus out of the editor instead of typing a tab character.
    editor->setTabChangesFocus(true);
    editor->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 7px; "
                       "padding: %3px; }")
            .arg(WorkspaceStyle::css(WorkspaceStyle::white()), WorkspaceStyle::css(WorkspaceStyle::line()))
            .arg(inset));
    return editor;
}

// A picker after its label.
QHBoxLayout *labelled(const QString &label, QComboBox *picker)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(12);
    QLabel *text = plainLabel(label, nullptr);
    // The buddy lets the label's shortcut focus the picker.
    text->setBuddy(picker);
    layout->addWidget(text);
    layout->addWidget(picker, 1);
    return layout;
}

// A picker over options whose current value may be none of them.
QComboBox *picker(const QString &name, const QList<KnowledgeEntryFields::Option> &options, const QString &current)
{
    auto *box = new QComboBox;
    box->setAccessibleName(name);
    for (const KnowledgeEntryFields::Option &option : options)
        box->addItem(option.label, option.value);
    // findData gives −1 for a value outside the options, which leaves the box with no current item
    // rather than showing a wrong one.
    box->setCurrentIndex(box->findData(current));
    return box;
}

// Replaces a field's text, keeping the caret and selection at the same place in the text.
void followText(QLineEdit *field, const QString &text)
{
    const QString before = field->text();
    // Equal text returns early, because setText would clear the selection and the undo history for
    // nothing.
    if (before == text)
        return;
    const int position = field->cursorPosition();
    int anchor = position;
    if (field->hasSelectedText())
        anchor = field->selectionStart() == position ? field->selectionEnd() : field->selectionStart();
    field->setText(text);
    const int movedAnchor = KnowledgeEditorRefresh::movedPosition(before, text, anchor);
    const int movedPosition = KnowledgeEditorRefresh::movedPosition(before, text, position);
    // A collapsed selection becomes a plain caret. Otherwise a negative length selects backwards,
    // so the caret ends at movedPosition and the selection keeps its direction.
    if (movedAnchor == movedPosition)
        field->setCursorPosition(movedPosition);
    else
        field->setSelection(movedAnchor, movedPosition - movedAnchor);
}

// The same for a text editor, which also keeps where it is scrolled to.
void followText(QPlainTextEdit *field, const QString &text)
{
    const QString before = field->toPlainText();
    if (before == text)
        return;
    // Numbers, not the cursor: a cursor follows the document's own edits.
    const int anchor = field->textCursor().anchor();
    const int position = field->textCursor().position();
    // setPlainText rebuilds the document, so the scroll values are read first and put back
    // afterwards.
    const int vertical = field->verticalScrollBar()->value();
    const int horizontal = field->horizontalScrollBar()->value();
    field->setPlainText(text);
    QTextCursor moved(field->document());
    // The anchor is placed first and the position is then moved with KeepAnchor, so a backward
    // selection stays backward.
    moved.setPosition(KnowledgeEditorRefresh::movedPosition(before, text, anchor));
    moved.setPosition(KnowledgeEditorRefresh::movedPosition(before, text, position), QTextCursor::KeepAnchor);
    field->setTextCursor(moved);
    field->verticalScrollBar()->setValue(vertical);
    field->horizontalScrollBar()->setValue(horizontal);
}

} // namespace

// The hooks are how the state reaches out: navigation, knowledge writes to the model, saves, sync
// requests, stored locations in QSettings and new ids.
KnowledgeView::KnowledgeView(SessionModel &model, PreparationStore &preparation, Services services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_account(model.account())
    , m_preparation(preparation)
    , m_services(std::move(services))
    , m_state(KnowledgeBrowserHooks {
          .navigate = [this] { Q_EMIT navigated(); },
          .setKnowledge = [this](const QList<KnowledgeItem> &items) { m_model.setKnowledge(items); },
          .scheduleSave =
              [this] {
                  // m_ready stays false during the constructor's first mirror, so loading the
                  // initial data schedules no save.
                  if (m_ready)
                      m_model.scheduleSave();
              },
          .requestSync = [this] { m_account.requestSync(); },
          .readLocation = [](const QString &key) -> std::optional<QString> {
              const QVariant value = QSettings().value(key);
              // An absent key gives nullopt, kept apart from a stored empty string.
              if (!value.isValid())
                  return std::nullopt;
              return value.toString();
          },
          .writeLocation = [](const QString &key, const QString &value) { QSettings().setValue(key, value); },
          .makeId = m_services.makeId ? m_services.makeId : std::function<QUuid()>(&newUuid),
      })
{
    auto *layout = column(this, pageSpacing);
    // The stretch stays last. render inserts the top at 0 and the body just before this stretch,
    // which keeps the content at the top.
    layout->addStretch();
    mirror();
    m_ready = true;

    connect(&m_model, &SessionModel::knowledgeChanged, this, [this] {
        // Model changes copy everything into the state again before drawing.
        mirror();
        render();
    });
    // Whether the workspace is accessible follows the sign-in state as well as the replica.
    for (auto signal :
        {&CloudAccount::replicaChanged, &CloudAccount::requiresLoginChanged, &CloudAccount::restoringSessionChanged}) {
        connect(&m_account, signal, this, [this] {
            mirror();
            render();
        });
    }
    connect(&m_account, &CloudAccount::userChanged, this, [this] {
        mirror();
        // A user change also rechecks the sheets and closes any sheet whose edit the state no
        // longer holds.
        syncSheets();
        render();
    });
    render();
}

KnowledgeView::~KnowledgeView() = default;

LibraryFolderSheet *KnowledgeView::folderSheet() const
{
    return m_folderSheet;
}

ResumeImportView *KnowledgeView::resumeSheet() const
{
    return m_resumeSheet;
}

void KnowledgeView::setSelected(const std::optional<QUuid> &selected)
{
    m_state.setSelected(selected);
    // Recording an outside selection as already announced keeps changed from echoing it back
    // through selectedChanged.
    m_announced = selected;
    render();
}

void KnowledgeView::mirror()
{
    // Signed out, the state gets no user id.
    m_state.setUser(m_account.user() ? std::optional<QUuid>(m_account.user()->id) : std::nullopt);
    m_state.setCanAccessWorkspace(m_account.canAccessWorkspace());
    m_state.setStructure(m_account.replica().libraryStructure);
    m_state.setKnowledge(m_model.knowledge());
}

void KnowledgeView::changed()
{
    // selectedChanged fires only when the selection differs from the last one announced, however
    // many actions ran in between.
    if (m_state.selected() != m_announced) {
        m_announced = m_state.selected();
        Q_EMIT selectedChanged(m_announced);
    }
    syncSheets();
    render();
}

void KnowledgeView::syncSheets()
{
    const std::optional<FolderEdit> &edit = m_state.folderEdit();
    // A sheet closes when the state has no folder edit or a different one. The pointer is cleared
    // before done(), so the sheet's finished handler sees another pointer and leaves the state's
    // edit alone.
    if (m_folderSheet && (!edit || m_folderSheet->edit().id != edit->id)) {
        LibraryFolderSheet *old = m_folderSheet;
        m_folderSheet = nullptr;
        old->done(QDialog::Rejected);
        old->deleteLater();
    }
    if (edit && !m_folderSheet) {
        // The sheet keeps a copy of the edit it opened with, so its save reports that edit even
        // after the state moves on.
        const FolderEdit opened = *edit;
        auto *sheet = new LibraryFolderSheet(
            m_account, opened, [this, opened](const QUuid &node) { m_state.folderSaved(opened, node); }, this);
        m_folderSheet = sheet;
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            // Only a close made by the user gets past this check; closes from syncSheets cleared
            // the pointer first.
            if (m_folderSheet != sheet)
                return;
            m_folderSheet = nullptr;
            sheet->deleteLater();
            // A close by the user ends the edit in the state and renders, and that render runs
            // syncSheets again with nothing to open.
            m_state.setFolderEdit(std::nullopt);
            changed();
        });
        // open() returns at once; the result comes back through finished.
        sheet->open();
    }

    if (m_resumeSheet && !m_state.importingResume()) {
        ResumeImportView *old = m_resumeSheet;
        m_resumeSheet = nullptr;
        // reject emits finished too, and the guard ignores it because the pointer is already null.
        old->reject();
        old->deleteLater();
    }
    // Without a file service no sheet opens, while the state still reports that a resume is being
    // imported.
    if (m_state.importingResume() && !m_resumeSheet && m_services.files) {
        auto *sheet = new ResumeImportView(
            m_services.files, m_services.pdf, [this](const KnowledgeItem &item) { m_state.resumeSaved(item); }, this,
            m_services.makeId ? m_services.makeId : ResumeImportView::IdSource(&QUuid::createUuid));
        m_resumeSheet = sheet;
        connect(sheet, &QDialog::finished, this, [this, sheet] {
            if (m_resumeSheet != sheet)
                return;
            m_resumeSheet = nullptr;
            sheet->deleteLater();
            m_state.endResumeImport();
            changed();
        });
        sheet->open();
    }
}

void KnowledgeView::render()
{
    using Page = KnowledgeBrowserState::Page;
    const Page shown = m_state.page();
    auto *layout = static_cast<QVBoxLayout *>(this->layout());

    // While the editor shows the same entry, its fields are updated in place, so focus, caret and
    // half-typed text survive a sync.
    if (shown == Page::editor && m_body && m_editorItem && m_editorItem->id == m_state.selected()) {
        refreshEditor();
        return;
    }

    const bool shelf = shown == Page::bookshelf || shown == Page::searchResults;
    // The top with the search field is built once and only hidden on other pages, so typing in it
    // never loses focus to a rebuild.
    if (shelf && !m_top) {
        m_top = bookshelfTop();
        layout->insertWidget(0, m_top);
        m_top->show();
    }
    if (m_top) {
        m_top->setVisible(shelf);
        if (m_search->text() != m_state.query()) {
            // Blocking signals keeps the state's query from coming back through textChanged into
            // another render.
            const QSignalBlocker block(m_search);
            m_search->setText(m_state.query());
        }
    }

    if (m_body) {
        // The old body is hidden now and deleted later, because render often runs from the click
        // of a button inside it.
        m_body->hide();
        m_body->deleteLater();
    }
    // Clearing these makes writeEditing ignore late signals from the old editor widgets, and
    // refreshEditor runs only after editorPage fills them again.
    m_editorItem.reset();
    m_editorBack = nullptr;
    m_editorTitle = nullptr;
    m_moveTo = nullptr;
    m_sectionMenu = nullptr;
    m_materialType = nullptr;
    m_wording = nullptr;
    m_tags = nullptr;
    m_questions = nullptr;
    m_notes = nullptr;
    m_resumeNote = nullptr;
    m_liveBox = nullptr;

    QVBoxLayout *bodyLayout = nullptr;
    m_body = stack(pageSpacing, &bodyLayout);
    switch (shown) {
    case Page::waiting:
        bodyLayout->addWidget(waitingPage());
        break;
    case Page::editor:
        // The editor and reader pages dereference the selected entry, so the state must report
        // these pages only when that entry exists.
        bodyLayout->addWidget(editorPage(*m_state.entry(*m_state.selected())));
        break;
    case Page::reader:
        bodyLayout->addWidget(readerPage(*m_state.entry(*m_state.selected())));
        break;
    case Page::archive:
        bodyLayout->addWidget(archivePage());
        break;
    case Page::collection:
        bodyLayout->addWidget(collectionPage(*m_state.collection()));
        break;
    case Page::inbox:
        bodyLayout->addWidget(inboxPage());
        break;
    case Page::bookshelf:
    case Page::searchResults:
        bodyLayout->addWidget(bookshelfBody());
        break;
    }
    if (m_state.showsOrderMessage())
        bodyLayout->addWidget(orderMessageRow());
    if (m_state.showsFooter())
        bodyLayout->addWidget(footerRow());
    // count − 1 places the body before the trailing stretch.
    layout->insertWidget(layout->count() - 1, m_body);
    // A widget added to a shown parent is otherwise shown only on the next event-loop turn.
    m_body->show();
}

QPushButton *KnowledgeView::backLink(const QString &title, std::function<void()> action)
{
    QPushButton *button = linkButton(literalMnemonic(title));
    // Each back link runs its state change and then changed, so navigation also announces the
    // selection and syncs the sheets.
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        action();
        changed();
    });
    return button;
}

// The bookshelf.

QWidget *KnowledgeView::bookshelfTop()
{
    QVBoxLayout *layout = nullptr;
    QWidget *top = stack(pageSpacing, &layout);

    auto *headingRow = new QHBoxLayout;
    headingRow->setSpacing(24);
    headingRow->addWidget(
        new WorkspaceHeading(QStringLiteral("YOUR EXPERIENCE, COLLECTED"), QStringLiteral("Knowledge"),
            QStringLiteral("Your collections of stories, projects, and ideas.")),
        1, Qt::AlignTop);
    auto *actions = new QVBoxLayout;
    actions->setSpacing(12);
    QPushButton *add = button(QStringLiteral("Add knowledge"), true);
    add->setIcon(buttonSymbol(QStringLiteral("plus"), true));
    // Each action changes the state, and changed then renders the page it leads to.
    connect(add, &QPushButton::clicked, this, [this] {
        m_state.add(std::nullopt);
        changed();
    });
    QPushButton *resume = linkButton(QStringLiteral("Import resume…"));
    connect(resume, &QPushButton::clicked, this, [this] {
        m_state.startResumeImport();
        changed();
    });
    QPushButton *archived = linkButton(QStringLiteral("Archived"));
    connect(archived, &QPushButton::clicked, this, [this] {
        m_state.openArchive();
        changed();
    });
    actions->addWidget(add, 0, Qt::AlignRight);
    actions->addWidget(resume, 0, Qt::AlignRight);
    actions->addWidget(archived, 0, Qt::AlignRight);
    headingRow->addLayout(actions);
    layout->addLayout(headingRow);

    // The readiness block: a disclosure over the preparation checklist.
    auto *readiness = new QWidget;
    readiness->setObjectName(QStringLiteral("readiness"));
    readiness->setAttribute(Qt::WA_StyledBackground);
    readiness->setStyleSheet(QStringLiteral("#readiness { background: %1; border-radius: 8px; }")
                                 .arg(WorkspaceStyle::css(WorkspaceStyle::tint())));
    auto *readinessLayout = column(readiness, 12, 16);
    auto *toggle = new QToolButton;
    toggle->setText(QStringLiteral("Preparation · Goals, stories and readiness"));
    toggle->setCheckable(true);
    // The toggle starts from the state's expansion, so the checklist opens as the state last left
    // it.
    toggle->setChecked(m_state.preparationExpanded());
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setArrowType(m_state.preparationExpanded() ? Qt::DownArrow : Qt::RightArrow);
    toggle->setAutoRaise(true);
    readinessLayout->addWidget(toggle);
    // Without a readiness service the checklist is an empty placeholder.
    QWidget *checklist = m_services.readiness ? m_services.readiness(m_preparation, readiness) : new QWidget(readiness);
    checklist->setVisible(m_state.preparationExpanded());
    readinessLayout->addWidget(checklist);
    // Toggling shows or hides the checklist directly and records the choice in the state, without
    // a render.
    connect(toggle, &QToolButton::toggled, this, [this, toggle, checklist](bool expanded) {
        m_state.setPreparationExpanded(expanded);
        toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
        checklist->setVisible(expanded);
    });
    layout->addWidget(readiness);

    m_search = new QLineEdit;
    m_search->setPlaceholderText(QStringLiteral("Search all your knowledge…"));
    WorkspaceFieldStyle::apply(m_search);
    m_search->setText(m_state.query());
    // Each keystroke sets the query and renders. It calls render rather than changed, so no
    // selection is announced and no sheet is checked.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state.setQuery(text);
        render();
    });
    layout->addWidget(m_search);
    return top;
}

QWidget *KnowledgeView::bookshelfBody()
{
    QVBoxLayout *layout = nullptr;
    QWidget *body = stack(pageSpacing, &layout);
    if (m_state.page() == KnowledgeBrowserState::Page::searchResults) {
        layout->addWidget(text(QStringLiteral("Search results"), 24, QFont::DemiBold));
        const QList<KnowledgeItem> results = m_state.searchResults();
        // With no results the empty state shows, followed by an empty rows widget.
        if (results.isEmpty())
            layout->addWidget(emptyState(QStringLiteral("No matching entries."),
                QStringLiteral("Try another phrase. Search includes every collection."),
                QStringLiteral("books.vertical")));
        // Search rows are not sortable, so they carry no reorder handles.
        layout->addWidget(entryRows(results, false, std::nullopt));
        return body;
    }

    auto *heading = new QHBoxLayout;
    heading->addWidget(text(QStringLiteral("Your collections"), 24, QFont::DemiBold), 1);
    QPushButton *create = button(QStringLiteral("New collection"), false);
    create->setIcon(buttonSymbol(QStringLiteral("plus")));
    connect(create, &QPushButton::clicked, this, [this] {
        m_state.newCollection();
        changed();
    });
    heading->addWidget(create);
    layout->addLayout(heading);

    const LibraryStructure structure = m_state.structure();
    // The ids of every collection, in shown order, go to each card's handle and target as the
    // order a move starts from.
    QList<QUuid> ids;
    for (const LibraryCollection &collection : structure.collections)
        ids.append(collection.id);
    QList<QWidget *> cards;
    for (const LibraryCollection &collection : structure.collections)
        cards.append(collectionCard(collection, ids));
    if (m_state.showsInboxCard()) {
        // The inbox card comes after the collections, and only when the state asks for it.
        auto *inbox = new WorkspaceCard(QStringLiteral("PRIVATE COLLECTION"), QStringLiteral("Inbox"),
            QStringLiteral("Unsorted entries"), m_state.inboxCardFooter());
        inbox->setAccessibleName(QStringLiteral("Inbox"));
        connect(inbox, &WorkspaceCard::clicked, this, [this] {
            m_state.openInbox();
            changed();
        });
        cards.append(inbox);
    }
    layout->addWidget(new WorkspaceGallery(cards));
    if (m_state.showsEmptyShelf())
        layout->addWidget(emptyState(QStringLiteral("Your collections start here."),
            QStringLiteral("Create a collection, then add sections and entries."), QStringLiteral("books.vertical")));
    return body;
}

QWidget *KnowledgeView::collectionCard(const LibraryCollection &collection, const QList<QUuid> &ids)
{
    auto *holder = new QWidget;
    // Card and handle share grid cell 0,0. The corner is raised so the handle lies above the card
    // and gets its clicks.
    auto *grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *card = new WorkspaceCard(QStringLiteral("PRIVATE COLLECTION"), collection.title,
        m_state.cardSummary(collection), m_state.cardFooter(collection));
    card->setAccessibleName(collection.title);
    const QUuid id = collection.id;
    connect(card, &WorkspaceCard::clicked, this, [this, id] {
        m_state.openCollection(id);
        changed();
    });
    grid->addWidget(card, 0, 0);
    auto *corner = new QWidget;
    row(corner, 0, 10)
        ->addWidget(reorderHandle(id, collection.title, QStringLiteral("collection"), std::nullopt, ids, std::nullopt));
    grid->addWidget(corner, 0, 0, Qt::AlignTop | Qt::AlignRight);
    corner->raise();
    // The target is attached to the holder, which covers card and handle together.
    reorderTarget(holder, id, QStringLiteral("collection"), std::nullopt, ids, std::nullopt);
    return holder;
}

// Collection, inbox, archive and waiting pages.

QWidget *KnowledgeView::collectionPage(const LibraryCollection &collection)
{
    QVBoxLayout *layout = nullptr;
    QWidget *widget = stack(pageSpacing, &layout);
    layout->addWidget(backLink(QStringLiteral("← Knowledge"), [this] { m_state.leaveCollection(); }), 0, Qt::AlignLeft);
    layout->addWidget(new WorkspaceHeading(
        QStringLiteral("YOUR COLLECTION"), collection.title, m_state.collectionSubtitle(collection)));

    auto *buttons = new QHBoxLayout;
    QPushButton *rename = button(QStringLiteral("Rename collection"), false);
    // The collection is captured by value, so the lambda does not depend on the list it came from.
    connect(rename, &QPushButton::clicked, this, [this, collection] {
        m_state.renameCollection(collection);
        changed();
    });
    QPushButton *newSection = button(QStringLiteral("New section"), false);
    newSection->setIcon(buttonSymbol(QStringLiteral("plus")));
    connect(newSection, &QPushButton::clicked, this, [this, id = collection.id] {
        m_state.newSection(id);
        changed();
    });
    buttons->addWidget(rename);
    buttons->addWidget(newSection);
    buttons->addStretch();
    layout->addLayout(buttons);

    const QList<LibrarySection> sections = m_state.sections(collection.id);
    if (sections.isEmpty())
        layout->addWidget(emptyState(QStringLiteral("Add your first section."),
            QStringLiteral("Group related questions or notes into sections, such as Leadership or Execution."),
            QStringLiteral("books.vertical")));
    // Each card gets the whole list and its index, for the sibling ids and the section number.
    for (qsizetype i = 0; i < sections.size(); ++i)
        layout->addWidget(sectionCard(collection, sections, i));
    return widget;
}

QWidget *KnowledgeView::sectionCard(
    const LibraryCollection &collection, const QList<LibrarySection> &sections, qsizetype index)
{
    const LibrarySection &section = sections.at(index);
    QList<QUuid> ids;
    // All sibling ids, in order, for the handle and target of this one section.
    for (const LibrarySection &s : sections)
        ids.append(s.id);

    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("sectionCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(
        QStringLiteral("#sectionCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(WorkspaceStyle::css(WorkspaceStyle::white()), WorkspaceStyle::css(WorkspaceStyle::line())));
    auto *layout = column(card, 0);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("sectionHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#sectionHeader { background: %1; border-top-left-radius: 10px; "
                                         "border-top-right-radius: 10px; }")
                              .arg(WorkspaceStyle::css(WorkspaceStyle::tint())));
    auto *headerLayout = row(header, 16, sectionPadding);
    headerLayout->addWidget(
        reorderHandle(section.id, section.title, QStringLiteral("section"), collection.id, ids, std::nullopt));
    // The index becomes the card's large section number.
    WorkspaceText *number = text(KnowledgeBrowserState::sectionNumber(index), 32, QFont::DemiBold);
    number->setColour(WorkspaceStyle::accent());
    headerLayout->addWidget(number);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(new WorkspaceText(
        m_state.sectionCountLine(section.id), WorkspaceStyle::font(11, QFont::Bold, 1.4), WorkspaceStyle::ink()));
    titles->addWidget(text(section.title, 23, QFont::DemiBold));
    headerLayout->addLayout(titles, 1);
    QPushButton *rename = linkButton(QStringLiteral("Rename"));
    connect(rename, &QPushButton::clicked, this, [this, section] {
        m_state.renameSection(section);
        changed();
    });
    headerLayout->addWidget(rename);
    QPushButton *add = button(QStringLiteral("Add entry"), false);
    add->setIcon(buttonSymbol(QStringLiteral("plus")));
    connect(add, &QPushButton::clicked, this, [this, id = section.id] {
        m_state.add(id);
        changed();
    });
    headerLayout->addWidget(add);
    layout->addWidget(header);

    const QList<KnowledgeItem> entries = m_state.entries(section.id);
    if (entries.isEmpty()) {
        WorkspaceText *none = muted(QStringLiteral("No entries yet. Add a question, story, or note."), 14);
        none->setContentsMargins(sectionPadding, sectionPadding, sectionPadding, sectionPadding);
        layout->addWidget(none);
    }
    layout->addWidget(entryRows(entries, true, section.id));
    reorderTarget(card, section.id, QStringLiteral("section"), collection.id, ids, std::nullopt);
    return card;
}

QWidget *KnowledgeView::inboxPage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *widget = stack(pageSpacing, &layout);
    layout->addWidget(backLink(QStringLiteral("← Knowledge"), [this] { m_state.leaveInbox(); }), 0, Qt::AlignLeft);
    layout->addWidget(new WorkspaceHeading(QStringLiteral("KNOWLEDGE"), QStringLiteral("Inbox"),
        QStringLiteral("Unsorted entries. Choose a section in the editor to organize them.")));
    // Inbox rows are sortable and have no parent id.
    layout->addWidget(entryRows(m_state.unfiled(), true, std::nullopt));
    return widget;
}

QWidget *KnowledgeView::archivePage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *widget = stack(pageSpacing, &layout);
    layout->addWidget(backLink(QStringLiteral("← Knowledge"), [this] { m_state.leaveArchive(); }), 0, Qt::AlignLeft);
    layout->addWidget(new WorkspaceArchiveView(m_account));
    return widget;
}

QWidget *KnowledgeView::waitingPage()
{
    QVBoxLayout *layout = nullptr;
    QWidget *widget = stack(pageSpacing, &layout);
    layout->addWidget(backLink(QStringLiteral("← Knowledge"), [this] { m_state.leaveEntry(); }), 0, Qt::AlignLeft);
    layout->addWidget(emptyState(QStringLiteral("Waiting for your material"),
        QStringLiteral("Your new story will appear when sync finishes. You can return to your library at any time."),
        QStringLiteral("arrow.triangle.2.circlepath")));
    layout->addWidget(new SyncStatus(&m_account));
    return widget;
}

// Rows and reordering.

QWidget *KnowledgeView::entryRows(const QList<KnowledgeItem> &items, bool sortable, const std::optional<QUuid> &parent)
{
    auto *rows = new QWidget;
    column(rows, 0);
    QList<QUuid> ids;
    for (const KnowledgeItem &item : items)
        ids.append(item.id);
    // Reorderability is decided once for the whole list and shared by every batch, so later
    // batches match the first.
    const bool enabled = m_state.rowsReorderable(items, sortable);
    addEntryRows(rows, items, 0, sortable, parent, ids, enabled);
    return rows;
}

void KnowledgeView::addEntryRows(QWidget *rows, const QList<KnowledgeItem> &items, qsizetype from, bool sortable,
    const std::optional<QUuid> &parent, const QList<QUuid> &ids, bool enabled)
{
    // Each batch is filled while hidden and shown once: a row shown on its own inside the
    // shown page lays out every enclosing layout again, so rows added one by one to the page
    // cost time in the square of their number.
    auto *batch = new QWidget;
    auto *layout = column(batch, 0);
    // The first call builds up to firstRows rows, and each later call up to laterRows more.
    const qsizetype to = std::min(items.size(), from + (from == 0 ? firstRows : laterRows));
    for (qsizetype i = from; i < to; ++i) {
        const KnowledgeItem &item = items.at(i);
        layout->addWidget(divider());
        QWidget *handle
            = sortable ? reorderHandle(item.id, item.title, QStringLiteral("entry"), parent, ids, enabled) : nullptr;
        const QUuid id = item.id;
        auto *row = new KnowledgeEntryRow(
            item,
            [this, id] {
                m_state.openDetails(id);
                changed();
            },
            m_state.expandedEntries().contains(id), [this, id](bool expanded) { m_state.setExpanded(id, expanded); },
            handle);
        reorderTarget(row, id, QStringLiteral("entry"), parent, ids, enabled);
        layout->addWidget(row);
    }
    rows->layout()->addWidget(batch);
    // While rows is not yet on screen, the batch appears with it. A batch added to a list already
    // shown must be shown itself.
    if (rows->isVisible())
        batch->show();
    // Long lists (a search on a large library) arrive in batches on the following turns,
    // so a keystroke never waits for thousands of rows; a redraw deletes `rows` and with it
    // the pending batches.
    if (to < items.size()) {
        // Using rows as the timer's context drops the call if rows is deleted. The ancestor check
        // also drops it while a replaced body waits for deletion.
        QTimer::singleShot(0, rows, [this, rows, items, to, sortable, parent, ids, enabled] {
            if (m_body && m_body->isAncestorOf(rows))
                addEntryRows(rows, items, to, sortable, parent, ids, enabled);
        });
    }
}

QWidget *KnowledgeView::reorderHandle(const QUuid &id, const QString &title, const QString &type,
    const std::optional<QUuid> &parent, const QList<QUuid> &ids, std::optional<bool> enabled)
{
    // Without an explicit enabled value, the handle follows the state's canReorder.
    return new LibraryReorderHandle(id, title, type, parent, ids, enabled.value_or(m_state.canReorder()),
        [this, type, parent, ids](const QList<QUuid> &moved) { reorder(type, parent, moved, ids); });
}

void KnowledgeView::reorderTarget(QWidget *row, const QUuid &id, const QString &type,
    const std::optional<QUuid> &parent, const QList<QUuid> &ids, std::optional<bool> enabled)
{
    LibraryReorderTarget::attach(row, id, type, parent, ids, enabled.value_or(m_state.canReorder()),
        [this, type, parent, ids](const QList<QUuid> &moved) { reorder(type, parent, moved, ids); });
}

void KnowledgeView::reorder(
    const QString &type, const std::optional<QUuid> &parent, const QList<QUuid> &ids, const QList<QUuid> &expected)
{
    // Here ids is the new order and expected is the order before the move. The state returns
    // nothing when it refuses the move, and then nothing is drawn or sent.
    std::optional<KnowledgeBrowserState::ReorderRequest> request = m_state.beginReorder(type, parent, ids, expected);
    if (!request)
        return;
    // Rendering before the save shows the pending order and message at once.
    render();
    // The task runs unawaited; saveOrder checks for the view's deletion itself.
    saveOrder(this, *request);
}

QCoro::Task<void> KnowledgeView::saveOrder(QPointer<KnowledgeView> self, KnowledgeBrowserState::ReorderRequest request)
{
    // self is a QPointer, so a view deleted while the save is pending is noticed here and again
    // after the await.
    if (!self)
        co_return;
    // The view itself is the owner, so the state hears the outcome only while the view lives.
    auto saving = saveKnowledgeOrder(&self->m_account, self.data(), &self->m_state, request);
    co_await std::move(saving);
    if (self)
        self->render();
}

QWidget *KnowledgeView::orderMessageRow()
{
    auto *widget = new QWidget;
    auto *layout = row(widget, 8);
    // The spinner shows only while a reorder is pending; otherwise the message shows alone.
    if (m_state.reordering()) {
        auto *spinner = new QProgressBar;
        // A 0–0 range makes the bar an indeterminate busy indicator.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(40, 6);
        layout->addWidget(spinner);
    }
    WorkspaceText *message = muted(m_state.orderMessage(), 13);
    layout->addWidget(message, 1);
    // The message doubles as the row's accessible name.
    widget->setAccessibleName(m_state.orderMessage());
    return widget;
}

QWidget *KnowledgeView::footerRow()
{
    auto *widget = new QWidget;
    auto *layout = row(widget, 8);
    QPushButton *import = linkButton(QStringLiteral("Import text / Markdown…"));
    connect(import, &QPushButton::clicked, this, &KnowledgeView::importText);
    layout->addWidget(import);
    layout->addStretch();
    layout->addWidget(new SyncStatus(&m_account));
    return widget;
}

void KnowledgeView::importText()
{
    // Without a file service the import does nothing, and a cancelled chooser gives no path.
    if (!m_services.files)
        return;
    const std::optional<QString> path = m_services.files->chooseFile(this, QStringLiteral("Import text / Markdown"),
        QStringLiteral("Text and Markdown"), {QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("markdown")});
    if (path)
        m_model.importKnowledge(*path);
}

// The reader and the editor.

QWidget *KnowledgeView::readerPage(const KnowledgeItem &item)
{
    QVBoxLayout *layout = nullptr;
    QWidget *widget = stack(entrySpacing, &layout);
    widget->setMaximumWidth(entryWidth);
    layout->addWidget(backLink(m_state.backLinkLabel(), [this] { m_state.leaveEntry(); }), 0, Qt::AlignLeft);

    auto *header = new QHBoxLayout;
    header->setSpacing(24);
    header->addWidget(new WorkspaceHeading(QStringLiteral("KNOWLEDGE"), KnowledgeEntryFields::displayTitle(item),
                          m_state.structure().path(item.sectionID)),
        1, Qt::AlignTop);
    QPushButton *edit = button(QStringLiteral("Edit"), false);
    edit->setIcon(buttonSymbol(QStringLiteral("pencil")));
    connect(edit, &QPushButton::clicked, this, [this, id = item.id] {
        m_state.edit(id);
        changed();
    });
    header->addWidget(edit, 0, Qt::AlignTop);
    layout->addLayout(header);
    layout->addWidget(divider());

    auto *facts = new QWidget;
    auto *flow = new WorkspaceFlow(28, facts);
    flow->addWidget(detailValue(
        QStringLiteral("Material type"), KnowledgeEntryFields::capitalized(KnowledgeEntryFields::materialType(item))));
    flow->addWidget(detailValue(QStringLiteral("Wording"), KnowledgeEntryFields::wordingLabel(item)));
    // Tags and related questions appear only when present and non-empty.
    if (item.tags && !item.tags->isEmpty())
        flow->addWidget(detailValue(QStringLiteral("Tags"), item.tags->join(QStringLiteral(", "))));
    layout->addWidget(facts);
    layout->addWidget(divider());

    auto *notes = new QVBoxLayout;
    notes->setSpacing(12);
    notes->addWidget(text(QStringLiteral("Your notes"), 18, QFont::DemiBold));
    notes->addWidget(selectable(item.body, 16));
    layout->addLayout(notes);

    if (item.relatedQuestions && !item.relatedQuestions->isEmpty()) {
        auto *questions = new QVBoxLayout;
        questions->setSpacing(12);
        questions->addWidget(text(QStringLiteral("Related questions"), 18, QFont::DemiBold));
        for (const QString &question : *item.relatedQuestions)
            questions->addWidget(selectable(QStringLiteral("• ") + question, 14));
        layout->addLayout(questions);
    }

    // A resume shows the resume note in place of its live-conversation setting.
    if (KnowledgeEntryFields::materialType(item) == u"resume")
        layout->addWidget(muted(resumeNote, 13));
    else
        layout->addWidget(
            detailValue(QStringLiteral("Live conversations"), KnowledgeEntryFields::liveConversationsLabel(item)));

    auto *footer = new QHBoxLayout;
    footer->addWidget(muted(privateNote, 12), 1);
    footer->addWidget(new SyncStatus(&m_account));
    layout->addLayout(footer);
    layout->addWidget(divider());
    QPushButton *archive = linkButton(QStringLiteral("Move to archive"));
    connect(archive, &QPushButton::clicked, this, [this, id = item.id] {
        m_state.archive(id);
        changed();
    });
    layout->addWidget(archive, 0, Qt::AlignLeft);
    layout->addWidget(muted(restoreNote, 12));
    return widget;
}

void KnowledgeView::refreshEditor()
{
    // The back link's label can change with the state, so it is set again on every refresh.
    m_editorBack->setText(literalMnemonic(m_state.backLinkLabel()));
    const LibraryStructure structure = m_state.structure();
    // The picker and menu are rebuilt only when the structure changed, since refilling the picker
    // replaces its model and sets its current row again.
    if (structure != m_editorStructure) {
        m_editorStructure = structure;
        fillMoveTo(structure);
        fillSectionMenu(structure);
    }
    followEntry();
}

void KnowledgeView::followEntry()
{
    using Field = KnowledgeEditorRefresh::Field;
    const KnowledgeItem entry = editing();
    // While following, setters that emit signals (textChanged from setPlainText, toggled from
    // setChecked) reach writeEditing, which ignores them. The rollback resets the flag on every
    // exit.
    const QScopedValueRollback following(m_followingEntry, true);
    // Only changed fields are touched, so a field the user is typing in keeps its text unless the
    // entry changed it elsewhere.
    for (const Field field : KnowledgeEditorRefresh::changedFields(m_editorShown, entry)) {
        switch (field) {
        case Field::title:
            followText(m_editorTitle, entry.title);
            break;
        case Field::section:
            // An entry without a section shows row 0, "Choose a section".
            m_moveTo->setCurrentIndex(entry.sectionID ? m_moveTo->findData(uuidUpper(*entry.sectionID)) : 0);
            break;
        case Field::materialType:
            // A type outside the picker's options leaves it with no current item. The resume note
            // and the live box swap with the type.
            m_materialType->setCurrentIndex(m_materialType->findData(KnowledgeEntryFields::materialType(entry)));
            m_resumeNote->setVisible(KnowledgeEntryFields::isResume(entry));
            m_liveBox->setVisible(!KnowledgeEntryFields::isResume(entry));
            break;
        case Field::wording:
            m_wording->setCurrentIndex(m_wording->findData(KnowledgeEntryFields::wording(entry)));
            break;
        case Field::tags:
            followText(m_tags, KnowledgeEntryFields::tagsText(entry));
            break;
        case Field::questions:
            followText(m_questions, KnowledgeEntryFields::questionsText(entry));
            break;
        case Field::body:
            followText(m_notes, entry.body);
            break;
        case Field::live:
            m_liveBox->setChecked(entry.selected);
            break;
        }
    }
    // The next comparison then starts from what the fields now show.
    m_editorShown = entry;
}

void KnowledgeView::fillMoveTo(const LibraryStructure &structure)
{
    auto *rows = new QStandardItemModel(m_moveTo);
    // Row 0 carries no data, so it matches no section id.
    rows->appendRow(new QStandardItem(QStringLiteral("Choose a section")));
    for (const LibraryCollection &collection : structure.collections) {
        auto *group = new QStandardItem(collection.title);
        // Collection rows have no flags, so they are headings that cannot be chosen.
        group->setFlags(Qt::NoItemFlags);
        rows->appendRow(group);
        // Each collection scans all sections and lists its own beneath it, in structure order.
        for (const LibrarySection &section : structure.sections) {
            if (section.collection_id != collection.id)
                continue;
            auto *choice = new QStandardItem(structure.path(section.id));
            // Ids are stored and looked up in the same uuidUpper form, so findData matches them.
            choice->setData(uuidUpper(section.id), Qt::UserRole);
            rows->appendRow(choice);
        }
    }
    // The combo box deletes the model it owned before.
    m_moveTo->setModel(rows);
    const std::optional<QUuid> section = editing().sectionID;
    m_moveTo->setCurrentIndex(section ? m_moveTo->findData(uuidUpper(*section)) : 0);
}

void KnowledgeView::fillSectionMenu(const LibraryStructure &structure)
{
    // clear removes the old actions. Each rebuilt action creates a section in its collection and
    // renders again.
    m_sectionMenu->clear();
    for (const LibraryCollection &collection : structure.collections) {
        QAction *action = m_sectionMenu->addAction(literalMnemonic(collection.title));
        connect(action, &QAction::triggered, this, [this, id = collection.id] {
            m_state.newSection(id);
            changed();
        });
    }
}

KnowledgeItem KnowledgeView::editing() const
{
    if (!m_editorItem)
        return {};
    // Returns the entry as the state has it now. If the state no longer has it, returns the copy
    // taken when the editor opened; with no editor, a default item.
    return m_state.entry(m_editorItem->id).value_or(*m_editorItem);
}

void KnowledgeView::writeEditing(const std::function<void(KnowledgeItem &)> &change)
{
    // With no editor open, or for a change made by followEntry, nothing is written.
    if (!m_editorItem || m_followingEntry)
        return;
    KnowledgeItem item = editing();
    change(item);
    // The field shows the change already: its echo from the list is nothing to follow.
    change(m_editorShown);
    // Example: typing "a" sets the title in both copies, so when the write comes back through the
    // model, changedFields sees no title change and the caret stays put.
    m_state.write(item);
}

QWidget *KnowledgeView::editorPage(const KnowledgeItem &item)
{
    // Both copies are set first, because fillMoveTo calls editing() and every field's handler
    // writes through m_editorItem.
    m_editorItem = item;
    m_editorShown = item;

    QVBoxLayout *layout = nullptr;
    QWidget *widget = stack(entrySpacing, &layout);
    widget->setMaximumWidth(entryWidth);
    m_editorBack = backLink(m_state.backLinkLabel(), [this] { m_state.leaveEntry(); });
    layout->addWidget(m_editorBack, 0, Qt::AlignLeft);
    layout->addWidget(new WorkspaceHeading(QStringLiteral("KNOWLEDGE"), QStringLiteral("Edit knowledge"),
        QStringLiteral("Keep the details that make this experience yours.")));

    // The material picker's handler uses m_resumeNote and m_liveBox, which addEditorLiveChoice
    // makes later; the handler runs only after the page is built.
    addEditorTitle(layout, item);
    addEditorLocation(layout);
    addEditorPickers(layout, item);
    addEditorTags(layout, item);
    addEditorQuestions(layout, item);
    addEditorNotes(layout, item);
    addEditorLiveChoice(layout, item);
    addEditorActions(layout);
    return widget;
}

void KnowledgeView::addEditorTitle(QVBoxLayout *layout, const KnowledgeItem &item)
{
    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(7);
    titleBlock->addWidget(fieldLabel(QStringLiteral("Title")));
    auto *title = new QLineEdit(item.title);
    m_editorTitle = title;
    title->setPlaceholderText(QStringLiteral("Title"));
    title->setAccessibleName(QStringLiteral("Title"));
    WorkspaceFieldStyle::apply(title);
    // textEdited fires for typing only, not for setText, so following the entry never writes the
    // title back.
    connect(title, &QLineEdit::textEdited, this,
        [this](const QString &text) { writeEditing([&](KnowledgeItem &entry) { entry.title = text; }); });
    titleBlock->addWidget(title);
    layout->addLayout(titleBlock);
}

// Location: the "Move to" picker and the folder buttons.
void KnowledgeView::addEditorLocation(QVBoxLayout *layout)
{
    auto *location = new QVBoxLayout;
    location->setSpacing(12);
    location->addWidget(fieldLabel(QStringLiteral("Location · Collection → Section → Entry")));
    m_moveTo = new QComboBox;
    m_moveTo->setAccessibleName(QStringLiteral("Move to"));
    // activated fires only for user choices. The shown section is set first so the echo of the
    // move is not followed, and the move goes through the state's moveTo rather than writeEditing.
    connect(m_moveTo, &QComboBox::activated, this, [this, moveTo = m_moveTo](int index) {
        const std::optional<QUuid> section = parseUuid(moveTo->itemData(index).toString());
        if (!m_editorItem)
            return;
        m_editorShown.sectionID = section;
        m_state.moveTo(m_editorItem->id, section);
    });
    location->addLayout(labelled(QStringLiteral("Move to"), m_moveTo));
    auto *folders = new QHBoxLayout;
    QPushButton *newCollection = linkButton(QStringLiteral("+ Collection"));
    connect(newCollection, &QPushButton::clicked, this, [this] {
        m_state.newCollection();
        changed();
    });
    folders->addWidget(newCollection);
    QPushButton *newSection = linkButton(QStringLiteral("+ Section"));
    // The menu is owned by its button and filled by fillSectionMenu.
    m_sectionMenu = new QMenu(newSection);
    newSection->setMenu(m_sectionMenu);
    folders->addWidget(newSection);
    folders->addStretch();
    location->addLayout(folders);
    layout->addLayout(location);
    // The structure snapshot lets refreshEditor tell when the picker and menu need refilling.
    m_editorStructure = m_state.structure();
    fillMoveTo(m_editorStructure);
    fillSectionMenu(m_editorStructure);
}

// The material type and wording pickers.
void KnowledgeView::addEditorPickers(QVBoxLayout *layout, const KnowledgeItem &item)
{
    QComboBox *material = picker(QStringLiteral("Material type"), KnowledgeEntryFields::materialTypes(),
        KnowledgeEntryFields::materialType(item));
    m_materialType = material;
    connect(material, &QComboBox::activated, this, [this, material](int index) {
        const QString value = material->itemData(index).toString();
        writeEditing([&](KnowledgeItem &entry) { KnowledgeEntryFields::setMaterialType(entry, value); });
        // Visibility follows the entry as written, read back through editing().
        const bool resume = KnowledgeEntryFields::isResume(editing());
        m_resumeNote->setVisible(resume);
        m_liveBox->setVisible(!resume);
    });
    layout->addLayout(labelled(QStringLiteral("Material type"), material));

    QComboBox *wording
        = picker(QStringLiteral("Wording"), KnowledgeEntryFields::wordings(), KnowledgeEntryFields::wording(item));
    m_wording = wording;
    connect(wording, &QComboBox::activated, this, [this, wording](int index) {
        const QString value = wording->itemData(index).toString();
        writeEditing([&](KnowledgeItem &entry) { entry.voicePreference = value; });
    });
    layout->addLayout(labelled(QStringLiteral("Wording"), wording));
}

void KnowledgeView::addEditorTags(QVBoxLayout *layout, const KnowledgeItem &item)
{
    auto *tags = new QLineEdit(KnowledgeEntryFields::tagsText(item));
    m_tags = tags;
    tags->setPlaceholderText(QStringLiteral("Tags, separated by commas"));
    tags->setAccessibleName(QStringLiteral("Tags, separated by commas"));
    WorkspaceFieldStyle::apply(tags);
    // Each edit stores the parsed tags at once, while the field keeps the text as typed until
    // editing ends.
    connect(tags, &QLineEdit::textEdited, this, [this](const QString &text) {
        writeEditing([&](KnowledgeItem &entry) { entry.tags = KnowledgeEntryFields::parseTags(text); });
    });
    // The field shows the stored tags again once its editing ends.
    connect(tags, &QLineEdit::editingFinished, this,
        [this, tags] { tags->setText(KnowledgeEntryFields::tagsText(editing())); });
    layout->addWidget(tags);
}

void KnowledgeView::addEditorQuestions(QVBoxLayout *layout, const KnowledgeItem &item)
{
    auto *questionsBlock = new QVBoxLayout;
    questionsBlock->setSpacing(7);
    questionsBlock->addWidget(fieldLabel(QStringLiteral("Related questions · One per line")));
    QPlainTextEdit *questions = textEditor(KnowledgeEntryFields::questionsText(item), 14, 8);
    m_questions = questions;
    questions->setAccessibleName(QStringLiteral("Related questions"));
    questions->setFixedHeight(90);
    // textChanged also fires for the setPlainText in followText; writeEditing drops those calls
    // while following.
    connect(questions, &QPlainTextEdit::textChanged, this, [this, questions] {
        const QString text = questions->toPlainText();
        writeEditing(
            [&](KnowledgeItem &entry) { entry.relatedQuestions = KnowledgeEntryFields::parseQuestions(text); });
    });
    questionsBlock->addWidget(questions);
    layout->addLayout(questionsBlock);
}

void KnowledgeView::addEditorNotes(QVBoxLayout *layout, const KnowledgeItem &item)
{
    auto *notesBlock = new QVBoxLayout;
    notesBlock->setSpacing(7);
    notesBlock->addWidget(fieldLabel(QStringLiteral("Your notes")));
    QPlainTextEdit *body = textEditor(item.body, 15, 12);
    m_notes = body;
    body->setAccessibleName(QStringLiteral("Your notes"));
    body->setMinimumHeight(320);
    connect(body, &QPlainTextEdit::textChanged, this, [this, body] {
        const QString text = body->toPlainText();
        writeEditing([&](KnowledgeItem &entry) { entry.body = text; });
    });
    notesBlock->addWidget(body);
    notesBlock->addWidget(muted(QStringLiteral("Only you can access this item. Changes save automatically on this "
                                               "computer and sync with your account."),
        12));
    layout->addLayout(notesBlock);
}

// A resume shows its note instead of the live-conversation switch.
void KnowledgeView::addEditorLiveChoice(QVBoxLayout *layout, const KnowledgeItem &item)
{
    const bool resume = KnowledgeEntryFields::isResume(item);
    m_resumeNote = muted(resumeNote, 13);
    m_resumeNote->setVisible(resume);
    layout->addWidget(m_resumeNote);
    auto *live = new QCheckBox(QStringLiteral("Use in live conversations"));
    live->setChecked(item.selected);
    live->setVisible(!resume);
    // setChecked in followEntry emits toggled too, and writeEditing drops it while following.
    connect(live, &QCheckBox::toggled, this,
        [this](bool checked) { writeEditing([&](KnowledgeItem &entry) { entry.selected = checked; }); });
    m_liveBox = live;
    layout->addWidget(live);
}

// Save with the sync status, then the archive link.
void KnowledgeView::addEditorActions(QVBoxLayout *layout)
{
    auto *saveRow = new QHBoxLayout;
    QPushButton *save = button(QStringLiteral("Save knowledge"), true);
    connect(save, &QPushButton::clicked, this, [this] {
        // The save runs through the state, and changed then renders whatever page the state shows
        // next.
        m_state.saveEntry();
        changed();
    });
    saveRow->addWidget(save);
    saveRow->addStretch();
    saveRow->addWidget(new SyncStatus(&m_account));
    layout->addLayout(saveRow);
    layout->addWidget(divider());
    QPushButton *archive = linkButton(QStringLiteral("Move to archive"));
    connect(archive, &QPushButton::clicked, this, [this] {
        if (!m_editorItem)
            return;
        // The archive takes the id of the entry being edited; changed then renders whatever page
        // the state moves to.
        m_state.archive(editing().id);
        changed();
    });
    layout->addWidget(archive, 0, Qt::AlignLeft);
    layout->addWidget(muted(restoreNote, 12));
}

} // namespace brivane

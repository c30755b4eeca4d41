#pragma once

#include "app/library/KnowledgeBrowserState.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace brivane {

class CloudAccount;
class FileChooser;
class LibraryFolderSheet;
class PdfEngine;
class PreparationStore;
class ResumeImportView;
class SessionModel;

// The workspace's Knowledge page: the bookshelf with search, a collection's sections and
// entries, the inbox, the archive, and one entry in the reader or the editor, with the
// folder and resume sheets it opens. The page's state lives in KnowledgeBrowserState; this
// view mirrors the session model's knowledge and the account into it, draws the page the
// state chooses and hands every change back: the knowledge list as one assignment to the
// session model, folders and orders through the account, the remembered section in the
// user defaults.
class KnowledgeView final : public QWidget
{
    Q_OBJECT

public:
    // The preparation checklist shown in the bookshelf's readiness block.
    using ReadinessFactory = std::function<QWidget *(PreparationStore &store, QWidget *parent)>;

    struct Services {
        // Chooses the text file to import and the resume file; must outlive the view.
        FileChooser *files = nullptr;
        std::shared_ptr<const PdfEngine> pdf;
        ReadinessFactory readiness;
        // New entry and folder ids; random when empty.
        std::function<QUuid()> makeId;
    };

    KnowledgeView(SessionModel &model, PreparationStore &preparation, Services services, QWidget *parent = nullptr);
    ~KnowledgeView() override;

    // The workspace window's selected entry (its two-way binding).
    [[nodiscard]] const std::optional<QUuid> &selected() const { return m_state.selected(); }
    void setSelected(const std::optional<QUuid> &selected);

    [[nodiscard]] const KnowledgeBrowserState &state() const { return m_state; }
    [[nodiscard]] KnowledgeBrowserState::Page page() const { return m_state.page(); }
    // The open sheets, if any.
    [[nodiscard]] LibraryFolderSheet *folderSheet() const;
    [[nodiscard]] ResumeImportView *resumeSheet() const;
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }

    // Sends a new sibling order; nothing when it cannot or need not be sent.
    void reorder(
        const QString &type, const std::optional<QUuid> &parent, const QList<QUuid> &ids, const QList<QUuid> &expected);

Q_SIGNALS:
    // The page changed its own selection (opened, left or archived an entry).
    void selectedChanged(const std::optional<QUuid> &selected);
    // The page's navigation changed; the window scrolls back to the top.
    void navigated();

private:
    static QCoro::Task<void> saveOrder(QPointer<KnowledgeView> self, KnowledgeBrowserState::ReorderRequest request);

    // Takes the session model's list and the account's state into the browser state.
    void mirror();
    // After an action of the page: tells the window about a new selection, redraws.
    void changed();
    void render();
    void syncSheets();

    QWidget *bookshelfTop();
    QWidget *bookshelfBody();
    QWidget *collectionPage(const LibraryCollection &collection);
    QWidget *sectionCard(const LibraryCollection &collection, const QList<LibrarySection> &sections, qsizetype index);
    QWidget *collectionCard(const LibraryCollection &collection, const QList<QUuid> &ids);
    QWidget *inboxPage();
    QWidget *archivePage();
    QWidget *waitingPage();
    QWidget *readerPage(const KnowledgeItem &item);
    QWidget *editorPage(const KnowledgeItem &item);
    // The editor's parts, top to bottom.
    void addEditorTitle(QVBoxLayout *layout, const KnowledgeItem &item);
    void addEditorLocation(QVBoxLayout *layout);
    void addEditorPickers(QVBoxLayout *layout, const KnowledgeItem &item);
    void addEditorTags(QVBoxLayout *layout, const KnowledgeItem &item);
    void addEditorQuestions(QVBoxLayout *layout, const KnowledgeItem &item);
    void addEditorNotes(QVBoxLayout *layout, const KnowledgeItem &item);
    void addEditorLiveChoice(QVBoxLayout *layout, const KnowledgeItem &item);
    void addEditorActions(QVBoxLayout *layout);
    // Brings the open editor up to date with the browser's state without rebuilding it,
    // so the field being typed in keeps its text and focus.
    void refreshEditor();
    // Shows afresh the fields whose value the entry no longer has.
    void followEntry();
    void fillMoveTo(const LibraryStructure &structure);
    void fillSectionMenu(const LibraryStructure &structure);
    QWidget *entryRows(const QList<KnowledgeItem> &items, bool sortable, const std::optional<QUuid> &parent);
    void addEntryRows(QWidget *rows, const QList<KnowledgeItem> &items, qsizetype from, bool sortable,
        const std::optional<QUuid> &parent, const QList<QUuid> &ids, bool enabled);
    QWidget *orderMessageRow();
    QWidget *footerRow();
    QPushButton *backLink(const QString &title, std::function<void()> action);
    QWidget *reorderHandle(const QUuid &id, const QString &title, const QString &type,
        const std::optional<QUuid> &parent, const QList<QUuid> &ids, std::optional<bool> enabled);
    void reorderTarget(QWidget *row, const QUuid &id, const QString &type, const std::optional<QUuid> &parent,
        const QList<QUuid> &ids, std::optional<bool> enabled);
    void importText();

    // The editor's live binding: the entry as the list holds it now, or as it was when
    // the editor was built.
    [[nodiscard]] KnowledgeItem editing() const;
    void writeEditing(const std::function<void(KnowledgeItem &)> &change);

    SessionModel &m_model;
    CloudAccount &m_account;
    PreparationStore &m_preparation;
    Services m_services;
    bool m_ready = false;
    KnowledgeBrowserState m_state;
    std::optional<QUuid> m_announced;

    QWidget *m_top = nullptr; // the bookshelf's heading, readiness block and search field
    QLineEdit *m_search = nullptr;
    QWidget *m_body = nullptr;
    // What the open editor was built for; it is not rebuilt while the user types.
    std::optional<KnowledgeItem> m_editorItem;
    // The entry as the editor's fields show it: the user's edits go in as they are made,
    // changes from elsewhere once the fields follow them.
    KnowledgeItem m_editorShown;
    // The fields are being set to the entry; what they report is no edit of the user's.
    bool m_followingEntry = false;
    // The structure the editor's picker and section menu show.
    LibraryStructure m_editorStructure;
    QPushButton *m_editorBack = nullptr;
    QLineEdit *m_editorTitle = nullptr;
    QComboBox *m_moveTo = nullptr;
    QMenu *m_sectionMenu = nullptr;
    QComboBox *m_materialType = nullptr;
    QComboBox *m_wording = nullptr;
    QLineEdit *m_tags = nullptr;
    QPlainTextEdit *m_questions = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QWidget *m_resumeNote = nullptr;
    QCheckBox *m_liveBox = nullptr;

    QPointer<LibraryFolderSheet> m_folderSheet;
    QPointer<ResumeImportView> m_resumeSheet;
};

} // namespace brivane

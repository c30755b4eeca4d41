/*
 * Drives KnowledgeView end to end over a signed-in CloudAccount and a SessionModel backed by a
 * fake backend and HTTP server, checking what the user sees and what reaches the session's
 * knowledge list, the account's replica and the backend rows. The fixture seeds the library and
 * waits for the account's start-up sync; the view is built only when a test calls makeView or
 * openEditor. Helpers find visible widgets by button text or accessible name, so tests act through
 * the same controls a user would. Outside changes arrive two ways: changeEntry rewrites the
 * session's list directly, while editElsewhere stores a version with the backend and syncs it in.
 */
#include "app/library/KnowledgeView.h"

#include "app/kit/WorkspaceCard.h"
#include "app/kit/WorkspaceText.h"
#include "app/library/KnowledgeEntryDisclosure.h"
#include "app/library/KnowledgeEntryRow.h"
#include "app/library/LibraryFolderSheet.h"
#include "app/library/LibraryReorderHandle.h"
#include "app/library/LibraryReorderTarget.h"
#include "app/library/LibraryWidgets.h"
#include "app/library/ResumeImportView.h"
#include "app/preparation/PreparationStore.h"
#include "app/session/SessionModel.h"
#include "core/foundation/Uuid.h"
#include "platform/documents/FakePdfEngine.h"
#include "platform/files/FakeFileChooser.h"

#include "support/AccountHarness.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace brivane;
using namespace brivane::test;

namespace knowledge_view_test {

using Page = KnowledgeBrowserState::Page;

// How long a test waits for a state: far above normal timing, so a loaded machine makes a
// test slower, never failed.
constexpr std::chrono::seconds patience {60};

// A signed-in library over the fake backend: a "Behavioral" collection (the built-in inbox
// collection) with the built-in unsorted section and a "Leadership" section, a "Projects" collection, two entries in
// Leadership and one without a section, all listed in the entry order.
class KnowledgeViewTest : public AccountHarness
{
protected:
    // The backend is seeded and the credential stored before the CloudAccount exists, so the
    // account starts signed in and its first sync brings the three rows; settleCloud has to finish
    // before the size check. QSettings is cleared last because the view remembers a per-user
    // library location there, which would otherwise carry from one test into the next.
    void SetUp() override
    {
        backend.setLibrary(alice,
            QJsonObject {{u"collections"_qs,
                             QJsonArray {collectionJson(behavioral, u"Behavioral"_qs, u"inbox"_qs),
                                 collectionJson(projects, u"Projects"_qs, QString())}},
                {u"sections"_qs,
                    QJsonArray {sectionJson(unsorted, behavioral, u"Unsorted"_qs, u"unsorted"_qs),
                        sectionJson(leadership, behavioral, u"Leadership"_qs, QString())}},
                {u"entry_order"_qs,
                    QJsonArray {uuidLower(numbered(2)), uuidLower(numbered(1)), uuidLower(numbered(3))}}});
        backend.addRow(u"knowledge_items"_qs, alice, row(1, u"Led a migration"_qs, leadership));
        backend.addRow(u"knowledge_items"_qs, alice, row(2, u"Hired a team"_qs, leadership));
        backend.addRow(u"knowledge_items"_qs, alice, row(3, u"Loose note"_qs, std::nullopt));
        storeCredential(credentialFor(alice));
        cloud = std::make_shared<CloudAccount>(QList<KnowledgeItem> {}, true, api, storage, environment());
        model = std::make_unique<SessionModel>(
            false, std::nullopt, SessionModel::CaptureSourceCheck {}, std::shared_ptr<ModelClient> {}, cloud);
        settleCloud();
        ASSERT_TRUE(cloud->canAccessWorkspace());
        ASSERT_EQ(model->knowledge().size(), 3);
        QSettings().clear();
    }

    void TearDown() override
    {
        // The view was built over *model, so it goes first; the short event pass then lets work
        // queued by either teardown run while the harness objects still exist.
        view.reset();
        model.reset();
        processEventsFor(std::chrono::milliseconds(5));
    }

    // default_key is written only for a non-empty key, which is how the seed marks the built-in
    // inbox collection and unsorted section; every record gets the same fixed update time.
    static QJsonObject collectionJson(const QUuid &id, const QString &title, const QString &key)
    {
        QJsonObject json {
            {u"id"_qs, uuidLower(id)}, {u"title"_qs, title}, {u"updated_at"_qs, u"2024-06-01T10:00:00+00:00"_qs}};
        if (!key.isEmpty())
            json.insert(u"default_key"_qs, key);
        return json;
    }

    static QJsonObject sectionJson(const QUuid &id, const QUuid &collection, const QString &title, const QString &key)
    {
        // A section record is a collection record plus the id of the collection it belongs to.
        QJsonObject json = collectionJson(id, title, key);
        json.insert(u"collection_id"_qs, uuidLower(collection));
        return json;
    }

    // Each body ends in "Answer n", which tests look for to see a row expanded; a null section
    // leaves section_id out, as for entry 3.
    static QJsonObject row(int n, const QString &title, const std::optional<QUuid> &section)
    {
        QJsonObject json = knowledgeRow(n);
        json.insert(u"title"_qs, title);
        json.insert(u"body"_qs, u"Question: Tell me about it.\nAnswer: Answer %1"_qs.arg(n));
        if (section)
            json.insert(u"section_id"_qs, uuidLower(*section));
        return json;
    }

    void settleCloud()
    {
        // The start-up read, the sync timer's first tick and the pass it starts each come on a
        // later turn of the loop.
        ASSERT_TRUE(waitUntil([this] { return !cloud->loading(); }, patience));
        ASSERT_TRUE(waitForQueuedWork());
        ASSERT_TRUE(waitUntil([this] { return !cloud->syncing() && !cloud->restoringSession(); }, patience));
    }

    KnowledgeView &makeView()
    {
        // The file chooser answers with whatever a test put in chooser.answers, and a second call
        // replaces the earlier view. The counters are connected after construction, so anything
        // the view signals while being built is not counted.
        KnowledgeView::Services services;
        services.files = &chooser;
        services.pdf = std::make_shared<FakePdfEngine>();
        view = std::make_unique<KnowledgeView>(*model, preparation, services);
        view->resize(1000, 900);
        view->show();
        QObject::connect(view.get(), &KnowledgeView::navigated, view.get(), [this] { ++navigations; });
        QObject::connect(view.get(), &KnowledgeView::selectedChanged, view.get(),
            [this](const std::optional<QUuid> &id) { selections.append(id); });
        return *view;
    }

    // The editor of entry n, opened from its reader.
    void openEditor(int n)
    {
        makeView();
        view->setSelected(numbered(n));
        click(u"Edit"_qs);
        ASSERT_EQ(view->page(), Page::editor);
    }

    // The texts the user sees: labels, buttons and workspace texts that are visible.
    QStringList texts() const
    {
        // Visible widgets only, in findChildren order. WorkspaceText and the disclosure are tried
        // before QLabel and QAbstractButton because a disclosure keeps its title outside text(),
        // which can be empty.
        QStringList out;
        for (QWidget *widget : view->findChildren<QWidget *>()) {
            if (!widget->isVisible())
                continue;
            if (auto *text = qobject_cast<WorkspaceText *>(widget))
                out.append(text->text());
            else if (auto *row = qobject_cast<KnowledgeEntryDisclosure *>(widget))
                out.append(row->title());
            else if (auto *label = qobject_cast<QLabel *>(widget))
                out.append(label->text());
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                out.append(button->text());
        }
        return out;
    }

    bool shows(const QString &text) const { return texts().contains(text); }

    template <class T = QAbstractButton> T *find(const QString &text, QWidget *root = nullptr) const
    {
        // Buttons match on text, anything else on accessible name; the first visible match wins
        // and nullptr means none, which callers assert on. if constexpr keeps text() out of
        // instantiations for types without it.
        for (T *widget : (root ? root : view.get())->template findChildren<T *>()) {
            if (!widget->isVisible())
                continue;
            if constexpr (std::is_base_of_v<QAbstractButton, T>) {
                if (widget->text() == text)
                    return widget;
            } else {
                if (widget->accessibleName() == text)
                    return widget;
            }
        }
        return nullptr;
    }

    // Expands or collapses the visible row whose title is `title`.
    void toggle(const QString &title)
    {
        // Clicks the disclosure of the first visible row with exactly that title, or fails the
        // test when none matches.
        for (KnowledgeEntryRow *row : view->findChildren<KnowledgeEntryRow *>()) {
            if (row->isVisible() && row->disclosure()->title() == title) {
                row->disclosure()->click();
                return;
            }
        }
        FAIL() << "no row " << title.toStdString();
    }

    // The button shows the bundled symbol in the colour of its label.
    void expectSymbol(const QString &label, const QString &symbol, bool primary = false) const
    {
        QAbstractButton *button = find(label);
        ASSERT_NE(button, nullptr) << label.toStdString();
        // Compares 16×16 renderings pixel for pixel; the null check first reports a button that
        // has no icon at all.
        const QImage shown = button->icon().pixmap(16, 16).toImage();
        EXPECT_FALSE(shown.isNull()) << label.toStdString();
        EXPECT_TRUE(shown == LibraryWidgets::buttonSymbol(symbol, primary).pixmap(16, 16).toImage())
            << label.toStdString();
    }

    void click(const QString &text)
    {
        QAbstractButton *button = find(text);
        // On failure prints every visible text, so the missing label can be compared with what is
        // on screen.
        ASSERT_NE(button, nullptr) << text.toStdString() << " in " << texts().join(u" | "_qs).toStdString();
        button->click();
    }

    void openCard(const QString &title)
    {
        // Cards are clicked with a real mouse event, matched by accessible name among visible
        // ones.
        for (WorkspaceCard *card : view->findChildren<WorkspaceCard *>()) {
            if (card->isVisible() && card->accessibleName() == title) {
                QTest::mouseClick(card, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no card " << title.toStdString();
    }

    QList<LibraryReorderHandle *> handles() const
    {
        QList<LibraryReorderHandle *> out;
        for (LibraryReorderHandle *handle : view->findChildren<LibraryReorderHandle *>()) {
            if (handle->isVisible())
                out.append(handle);
        }
        return out;
    }

    // nullopt means the entry is not in the session's list, as after archiving or removal.
    std::optional<KnowledgeItem> modelItem(int n) const
    {
        for (const KnowledgeItem &item : model->knowledge()) {
            if (item.id == numbered(n))
                return item;
        }
        return std::nullopt;
    }

    // Changes an entry through the session's knowledge, as the resume hook or another window does.
    void changeEntry(int n, const std::function<void(KnowledgeItem &)> &change)
    {
        // The whole list goes back in one setKnowledge call, so each changeEntry is a single
        // knowledgeChanged signal, which TheEditorFollowsItsEntryChangedElsewhere counts.
        QList<KnowledgeItem> knowledge = model->knowledge();
        for (KnowledgeItem &item : knowledge) {
            if (item.id == numbered(n))
                change(item);
        }
        model->setKnowledge(knowledge);
    }

    // Another device stores its version of an entry; the next sync brings it here.
    void editElsewhere(int n, const std::function<void(CloudKnowledge &)> &change)
    {
        // Starts from the replica's record so only the fields the change touches differ, saves it
        // with a freshly issued access token, then syncs and waits until the account is idle
        // again.
        CloudKnowledge remote = replicaRecord(n);
        change(remote);
        ASSERT_TRUE(run(api->saveKnowledge(remote, backend.issueAccessToken(alice), alice)));
        cloud->requestSync();
        settleCloud();
    }

    CloudKnowledge replicaRecord(int n) const
    {
        // Gives a default-constructed record when the entry is not in the replica.
        for (const SyncedKnowledge &entry : cloud->replica().knowledge.entries) {
            if (entry.id() == numbered(n))
                return entry.record;
        }
        return {};
    }

    QJsonObject backendRow(int n) const
    {
        // Backend rows hold ids as lower-case strings, hence uuidLower; an empty object means no
        // such row.
        for (const QJsonObject &json : backend.rows(u"knowledge_items"_qs, alice)) {
            if (json.value(u"id"_qs).toString() == uuidLower(numbered(n)))
                return json;
        }
        return {};
    }

    const QUuid behavioral = numbered(71);
    const QUuid projects = numbered(72);
    const QUuid unsorted = numbered(81);
    // With letters, so that its upper- and lower-case texts differ.
    const QUuid leadership = parseUuid(u"00000000-0000-4000-8000-0000000000ab"_qs).value();
    std::shared_ptr<CloudAccount> cloud;
    std::unique_ptr<SessionModel> model;
    PreparationStore preparation;
    FakeFileChooser chooser;
    std::unique_ptr<KnowledgeView> view;
    // Number of navigated signals since makeView.
    int navigations = 0;
    // Every id selectedChanged sent since makeView, in order; nullopt records a cleared selection.
    QList<std::optional<QUuid>> selections;
};

TEST_F(KnowledgeViewTest, BookshelfCollectionAndRowsFollowTheReplica)
{
    makeView();
    EXPECT_EQ(view->page(), Page::bookshelf);
    EXPECT_TRUE(shows(u"Your collections"_qs));
    // The entry without a section browses in the built-in unsorted section, so no Inbox card.
    EXPECT_TRUE(shows(u"2 sections · 3 entries  →"_qs));
    EXPECT_TRUE(shows(u"0 sections · 0 entries  →"_qs));
    EXPECT_TRUE(shows(u"Unsorted · Leadership"_qs));
    EXPECT_FALSE(shows(u"Inbox"_qs));
    EXPECT_TRUE(shows(u"Import text / Markdown…"_qs));
    expectSymbol(u"Add knowledge"_qs, u"plus"_qs, true);
    expectSymbol(u"New collection"_qs, u"plus"_qs);

    openCard(u"Behavioral"_qs);
    EXPECT_EQ(view->page(), Page::collection);
    EXPECT_EQ(navigations, 1);
    EXPECT_TRUE(shows(u"2 sections · 3 entries"_qs));
    EXPECT_TRUE(shows(u"01"_qs));
    EXPECT_TRUE(shows(u"02"_qs));
    EXPECT_TRUE(shows(u"SECTION · 2 ENTRIES"_qs));
    expectSymbol(u"New section"_qs, u"plus"_qs);
    expectSymbol(u"Add entry"_qs, u"plus"_qs);
    // Leadership lists its entries in the structure's entry order.
    QStringList rows;
    for (KnowledgeEntryRow *row : view->findChildren<KnowledgeEntryRow *>()) {
        if (row->isVisible())
            rows.append(row->disclosure()->title());
    }
    // Loose note comes first because it browses in Unsorted, the first section; within Leadership
    // the entry order 2, 1 puts Hired a team before Led a migration.
    EXPECT_EQ(rows, (QStringList {u"Loose note"_qs, u"Hired a team"_qs, u"Led a migration"_qs}));

    toggle(u"Hired a team"_qs);
    EXPECT_TRUE(shows(u"Answer 2"_qs));
    click(u"← Knowledge"_qs);
    EXPECT_EQ(view->page(), Page::bookshelf);
    openCard(u"Behavioral"_qs);
    EXPECT_TRUE(shows(u"Answer 2"_qs)) << "the row stays expanded";
    expectSymbol(u"Open details"_qs, u"arrow.right"_qs);
    click(u"Open details"_qs);
    EXPECT_EQ(view->page(), Page::reader);
    // Only opening details selected anything, and it selected entry 2 once.
    EXPECT_EQ(selections, (QList<std::optional<QUuid>> {numbered(2)}));
    EXPECT_TRUE(shows(u"← Behavioral"_qs));
    // The reader's back link names the collection, and its location line shows the collection,
    // then the section.
    EXPECT_TRUE(shows(u"Behavioral → Leadership"_qs));
    EXPECT_TRUE(shows(u"Included"_qs));
    expectSymbol(u"Edit"_qs, u"pencil"_qs);
}

TEST_F(KnowledgeViewTest, SearchMatchesAcrossFieldsAndShowsNoHandles)
{
    makeView();
    // The query is upper case and neither matching title contains it; both matching entries sit in
    // the Leadership section, while Loose note, which has no section, must not match.
    QTest::keyClicks(view->searchField(), u"LEADERSHIP"_qs);
    EXPECT_EQ(view->page(), Page::searchResults);
    EXPECT_TRUE(shows(u"Search results"_qs));
    EXPECT_TRUE(shows(u"Led a migration"_qs));
    EXPECT_TRUE(shows(u"Hired a team"_qs));
    EXPECT_FALSE(shows(u"Loose note"_qs));
    EXPECT_TRUE(handles().isEmpty());

    // A large result arrives in batches after the keystroke.
    QList<KnowledgeItem> many = model->knowledge();
    // Three hundred extra entries whose titles all contain "Bulk", so the query matches them and
    // nothing seeded.
    for (int n = 100; n < 400; ++n)
        many.append(item(n, u"Bulk %1"_qs.arg(n)));
    model->setKnowledge(many);
    view->searchField()->setText(u"bulk"_qs);
    const auto visibleTitles = [this] {
        QStringList titles;
        for (KnowledgeEntryRow *row : view->findChildren<KnowledgeEntryRow *>()) {
            if (row->isVisible())
                titles.append(row->disclosure()->title());
        }
        return titles;
    };
    // Right after setText part of the result is already on screen but not all 300; the rest must
    // follow on later turns of the event loop.
    const qsizetype first = visibleTitles().size();
    EXPECT_GT(first, 0) << "the first screenful shows with the keystroke";
    EXPECT_LT(first, 300);
    ASSERT_TRUE(waitUntil([&] { return visibleTitles().size() >= 300; }, patience));
    QStringList expected;
    for (int n = 100; n < 400; ++n)
        expected.append(u"Bulk %1"_qs.arg(n));
    // Batches must neither repeat nor reorder rows: the visible titles equal Bulk 100 through Bulk
    // 399 in list order.
    EXPECT_EQ(visibleTitles(), expected) << "every row once, in the list's order";

    view->searchField()->setText(u"zebra"_qs);
    EXPECT_TRUE(shows(u"No matching entries."_qs));
    // A query of only spaces counts as empty and returns to the bookshelf.
    view->searchField()->setText(u"   "_qs);
    EXPECT_EQ(view->page(), Page::bookshelf);
}

// Editing writes every change into the knowledge list and the replica; a sync that fails
// keeps the change on this computer, and the next sync stores it with the backend.
TEST_F(KnowledgeViewTest, EditsSurviveAFailedSync)
{
    makeView();
    view->setSelected(numbered(1));
    EXPECT_EQ(view->page(), Page::reader);
    click(u"Edit"_qs);
    EXPECT_EQ(view->page(), Page::editor);

    auto *title = find<QLineEdit>(u"Title"_qs);
    ASSERT_NE(title, nullptr);
    title->selectAll();
    QTest::keyClicks(title, u"Led the payments migration"_qs);
    // Each key updates the entry, yet the same QLineEdit stays in the view.
    EXPECT_EQ(find<QLineEdit>(u"Title"_qs), title) << "typing does not rebuild the editor";
    auto *tags = find<QLineEdit>(u"Tags, separated by commas"_qs);
    // The tag text is split on commas, each piece trimmed and blank pieces dropped: " a , ,b,  ,c"
    // becomes a, b, c.
    QTest::keyClicks(tags, u" a , ,b,  ,c"_qs);
    EXPECT_EQ(modelItem(1)->title, u"Led the payments migration"_qs);
    EXPECT_EQ(modelItem(1)->tags, (QStringList {u"a"_qs, u"b"_qs, u"c"_qs}));
    EXPECT_EQ(replicaRecord(1).title, u"Led the payments migration"_qs);

    // Both upload methods answer 500, so the sync started by saving fails whichever request it
    // sends.
    server.enqueue("PATCH", u"/rest/v1/knowledge_items"_qs, FakeHttpReply::json(500, QJsonObject()));
    server.enqueue("POST", u"/rest/v1/knowledge_items"_qs, FakeHttpReply::json(500, QJsonObject()));
    click(u"Save knowledge"_qs);
    EXPECT_EQ(view->page(), Page::reader);
    settleCloud();
    // After the failed sync the backend row keeps the old title while the session list keeps the
    // new one.
    EXPECT_NE(backendRow(1).value(u"title"_qs).toString(), u"Led the payments migration"_qs);
    EXPECT_EQ(modelItem(1)->title, u"Led the payments migration"_qs);
    EXPECT_TRUE(shows(u"Led the payments migration"_qs));

    // With no failures left queued, this sync uploads the kept change: the title and all three
    // tags.
    cloud->requestSync();
    settleCloud();
    EXPECT_EQ(backendRow(1).value(u"title"_qs).toString(), u"Led the payments migration"_qs);
    EXPECT_EQ(modelItem(1)->title, u"Led the payments migration"_qs);
    EXPECT_EQ(backendRow(1).value(u"tags"_qs).toArray().size(), 3);
}

// Another device changed the entry meanwhile: the cloud's version stays in the entry and
// what was typed here comes back as a conflict copy.
TEST_F(KnowledgeViewTest, AnEditAgainstANewerServerVersionIsKeptAsAConflictCopy)
{
    makeView();
    // The web edit is stored with the backend before the editor opens, so the editor starts from
    // the older version in the replica.
    CloudKnowledge remote = replicaRecord(1);
    remote.title = u"Edited on the web"_qs;
    ASSERT_TRUE(run(api->saveKnowledge(remote, backend.issueAccessToken(alice), alice)));

    view->setSelected(numbered(1));
    click(u"Edit"_qs);
    auto *notes = find<QPlainTextEdit>(u"Your notes"_qs);
    ASSERT_NE(notes, nullptr);
    // setPlainText reaches the model at once, before Save is pressed.
    notes->setPlainText(u"Typed on this computer"_qs);
    EXPECT_EQ(modelItem(1)->body, u"Typed on this computer"_qs);
    click(u"Save knowledge"_qs);
    settleCloud();

    // The entry itself takes the backend's title; the local body survives only in one new entry,
    // titled from the title this computer had.
    EXPECT_EQ(modelItem(1)->title, u"Edited on the web"_qs);
    QStringList copies;
    for (const KnowledgeItem &item : model->knowledge()) {
        if (item.body == u"Typed on this computer"_qs)
            copies.append(item.title);
    }
    EXPECT_EQ(copies, (QStringList {u"Led a migration (Mac conflict copy)"_qs}));
    EXPECT_EQ(view->page(), Page::reader);
    EXPECT_TRUE(shows(u"Edited on the web"_qs));
}

TEST_F(KnowledgeViewTest, ImportsTextAndOpensTheResumeSheet)
{
    makeView();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Team notes.md"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Mentored two leads.");
    file.close();
    // The chooser answers the next file dialog with this path.
    chooser.answers = {path};
    click(u"Import text / Markdown…"_qs);
    // The file is read on a worker.
    ASSERT_TRUE(waitUntil([this] { return model->knowledge().constLast().title == u"Team notes"_qs; }, patience));
    // The entry is titled by the file name without its extension and holds the file's text
    // unchanged; importing neither selects it nor leaves the bookshelf.
    EXPECT_EQ(model->knowledge().constLast().body, u"Mentored two leads."_qs);
    EXPECT_EQ(view->page(), Page::bookshelf);
    EXPECT_TRUE(selections.isEmpty());

    click(u"Import resume…"_qs);
    ASSERT_NE(view->resumeSheet(), nullptr);
    // The sheet records which user started the import; rejecting it closes the sheet and ends the
    // import.
    EXPECT_EQ(view->state().importOwner(), alice);
    view->resumeSheet()->reject();
    EXPECT_EQ(view->resumeSheet(), nullptr);
    EXPECT_FALSE(view->state().importingResume());
}

TEST_F(KnowledgeViewTest, MaterialTypeAndSectionPickers)
{
    makeView();
    view->setSelected(numbered(3));
    click(u"Edit"_qs);
    auto *material = find<QComboBox>(u"Material type"_qs);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->currentText(), u"Story"_qs);
    ASSERT_NE(find<QCheckBox>(u"Use in live conversations"_qs), nullptr);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it to run the view's handler.
    material->setCurrentIndex(material->findData(u"resume"_qs));
    Q_EMIT material->activated(material->currentIndex());
    EXPECT_EQ(modelItem(3)->kind, u"resume"_qs);
    // A resume reads its category as idea and shows no live-conversation checkbox.
    EXPECT_EQ(modelItem(3)->category(), u"idea"_qs);
    EXPECT_EQ(find<QCheckBox>(u"Use in live conversations"_qs), nullptr);

    auto *moveTo = find<QComboBox>(u"Move to"_qs);
    ASSERT_NE(moveTo, nullptr);
    const int index = moveTo->findText(u"Behavioral → Leadership"_qs);
    ASSERT_GE(index, 0);
    moveTo->setCurrentIndex(index);
    Q_EMIT moveTo->activated(index);
    EXPECT_EQ(modelItem(3)->sectionID, leadership);
    // The chosen section is remembered per user, under a key ending in the user's upper-case id,
    // as the section's upper-case id.
    EXPECT_EQ(QSettings().value(u"brivane.library.location."_qs + uuidUpper(alice)).toString(), uuidUpper(leadership));

    // A new entry goes to the remembered section and opens in the editor.
    click(u"← Knowledge"_qs);
    EXPECT_EQ(view->page(), Page::bookshelf);
    click(u"Add knowledge"_qs);
    EXPECT_EQ(view->page(), Page::editor);
    // The new entry is appended last to the list, placed in the remembered Leadership section with
    // the default title.
    EXPECT_EQ(model->knowledge().constLast().sectionID, leadership);
    EXPECT_EQ(model->knowledge().constLast().title, u"Untitled experience"_qs);
}

TEST_F(KnowledgeViewTest, ArchiveAndRestore)
{
    makeView();
    view->setSelected(numbered(2));
    click(u"Move to archive"_qs);
    EXPECT_EQ(view->page(), Page::bookshelf);
    // Archiving clears the selection, so the last signal carries nullopt.
    EXPECT_EQ(selections.constLast(), std::nullopt);
    EXPECT_FALSE(modelItem(2));
    // The entry leaves the session list but stays in the replica, marked with an archive time.
    EXPECT_TRUE(replicaRecord(2).archived_at);

    click(u"Archived"_qs);
    EXPECT_EQ(view->page(), Page::archive);
    EXPECT_TRUE(shows(u"Hired a team"_qs));
    click(u"Restore"_qs);
    // Restoring finishes later, so the test waits for the entry to return; the archive page then
    // shows itself empty.
    ASSERT_TRUE(waitUntil([this] { return modelItem(2).has_value(); }, patience));
    EXPECT_TRUE(shows(u"Nothing in your archive."_qs));
    click(u"← Knowledge"_qs);
    EXPECT_EQ(view->page(), Page::bookshelf);
}

TEST_F(KnowledgeViewTest, ReorderSavesThroughTheAccountAndAFailureShowsItsMessage)
{
    makeView();
    QList<LibraryReorderHandle *> shelf = handles();
    // One handle per collection on the bookshelf; the first cannot move further up.
    ASSERT_EQ(shelf.size(), 2);
    ASSERT_TRUE(shelf.at(0)->active());
    EXPECT_FALSE(shelf.at(0)->moveUpAction()->isEnabled());
    shelf.at(0)->moveDownAction()->trigger();
    EXPECT_TRUE(shows(u"Saving order…"_qs));
    // While the save runs the handles go inactive, which keeps a second reorder from starting.
    EXPECT_FALSE(handles().at(0)->active()) << "no second save while one runs";
    ASSERT_TRUE(waitUntil([this] { return !view->state().reordering(); }, patience));
    EXPECT_TRUE(shows(u"Order saved."_qs));
    EXPECT_EQ(cloud->replica().libraryStructure->collections.at(0).id, projects);

    // The next reorder call answers 409; the order stays as the first save left it, with Projects
    // first.
    server.enqueue("POST", u"/rest/v1/rpc/reorder_private_library"_qs, FakeHttpReply::json(409, QJsonObject()));
    handles().at(0)->moveDownAction()->trigger();
    ASSERT_TRUE(waitUntil([this] { return !view->state().reordering(); }, patience));
    EXPECT_TRUE(shows(u"Order was not saved. Sync your library and try again."_qs));
    EXPECT_EQ(cloud->replica().libraryStructure->collections.at(0).id, projects);
    // Waits for any sync the failure started before the drop checks.
    settleCloud();

    // Drops: a section card takes a section of its own collection; an entry row refuses a
    // payload naming another parent, or its own parent in lower case.
    openCard(u"Behavioral"_qs);
    LibraryReorderTarget *entryTarget = nullptr;
    for (KnowledgeEntryRow *row : view->findChildren<KnowledgeEntryRow *>()) {
        if (row->isVisible() && row->item().id == numbered(1))
            entryTarget = row->findChild<LibraryReorderTarget *>();
    }
    ASSERT_NE(entryTarget, nullptr);
    EXPECT_TRUE(entryTarget->enabled());
    // A payload reads kind, parent and id after its prefix. Entry 2 sits in Leadership, so a root
    // parent is refused, and so is Leadership's id in lower case, though the target is enabled;
    // neither refusal starts a reorder.
    EXPECT_FALSE(entryTarget->drop({u"brivane-order|entry|root|"_qs + uuidUpper(numbered(2))}));
    EXPECT_FALSE(
        entryTarget->drop({u"brivane-order|entry|"_qs + uuidLower(leadership) + u"|"_qs + uuidUpper(numbered(2))}));
    EXPECT_FALSE(view->state().reordering());

    LibraryReorderTarget *sectionTarget = nullptr;
    for (LibraryReorderTarget *target : view->findChildren<LibraryReorderTarget *>()) {
        // The first visible section card's target, found by the card's object name.
        if (target->parent()->objectName() == u"sectionCard" && static_cast<QWidget *>(target->parent())->isVisible()) {
            sectionTarget = target;
            break;
        }
    }
    ASSERT_NE(sectionTarget, nullptr);
    // Here the collection id is upper case and the section id lower case, and the drop is taken:
    // it moves Leadership ahead of Unsorted.
    EXPECT_TRUE(
        sectionTarget->drop({u"brivane-order|section|"_qs + uuidUpper(behavioral) + u"|"_qs + uuidLower(leadership)}));
    ASSERT_TRUE(waitUntil([this] { return !view->state().reordering(); }, patience));
    EXPECT_TRUE(shows(u"Order saved."_qs));
    EXPECT_EQ(cloud->replica().libraryStructure->sections.at(0).id, leadership);
    EXPECT_TRUE(shows(u"Leadership"_qs));
}

TEST_F(KnowledgeViewTest, FolderSheetCreatesAndReportsFailures)
{
    makeView();
    click(u"New collection"_qs);
    LibraryFolderSheet *sheet = view->folderSheet();
    ASSERT_NE(sheet, nullptr);
    // Save stays disabled while the name is empty or only spaces.
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    sheet->nameField()->setText(u"   "_qs);
    EXPECT_FALSE(sheet->saveButton()->isEnabled());

    // Only the first edit call is answered with 500; the retry below gets the backend's normal
    // answer.
    server.enqueue("POST", u"/rest/v1/rpc/edit_private_library"_qs, FakeHttpReply::json(500, QJsonObject()));
    sheet->nameField()->setText(u"  Career  "_qs);
    sheet->saveButton()->click();
    EXPECT_EQ(sheet->saveButton()->text(), u"Saving…"_qs);
    ASSERT_TRUE(waitUntil([&] { return !sheet->saving(); }, patience));
    EXPECT_EQ(sheet->errorLabel()->text(),
        u"Could not save this folder. Check your connection and use a unique name, then sync and retry."_qs);
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    // After a failure the sheet is usable again and keeps the name exactly as typed, spaces
    // included.
    EXPECT_EQ(sheet->nameField()->text(), u"  Career  "_qs);

    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !view->folderSheet(); }, patience));
    // A successful save closes the sheet and opens the new collection, stored trimmed as Career
    // and appended after the two seeded ones.
    EXPECT_EQ(view->page(), Page::collection);
    EXPECT_TRUE(shows(u"Career"_qs));
    EXPECT_EQ(cloud->replica().libraryStructure->collections.size(), 3);
    EXPECT_EQ(cloud->replica().libraryStructure->collections.at(2).title, u"Career"_qs);
}

TEST_F(KnowledgeViewTest, AnotherAccountResetsTheBrowser)
{
    makeView();
    openCard(u"Behavioral"_qs);
    click(u"Rename collection"_qs);
    ASSERT_NE(view->folderSheet(), nullptr);
    // Signing out closes the open sheet and sends the browser to the bookshelf; any handle still
    // shown is inactive.
    run(cloud->signOut());
    ASSERT_TRUE(waitUntil([this] { return view->folderSheet() == nullptr; }, patience));
    EXPECT_EQ(view->page(), Page::bookshelf);
    EXPECT_TRUE(handles().isEmpty() || !handles().at(0)->active());
}

TEST_F(KnowledgeViewTest, WaitingPageTurnsIntoTheReaderWhenTheEntryArrives)
{
    makeView();
    // Entry 9 is in no list yet, so selecting it shows the waiting page; once a sync brings its
    // row, the same selection turns into the reader.
    view->setSelected(numbered(9));
    EXPECT_EQ(view->page(), Page::waiting);
    EXPECT_TRUE(shows(u"Waiting for your material"_qs));
    backend.addRow(u"knowledge_items"_qs, alice, row(9, u"From preparation"_qs, std::nullopt));
    cloud->requestSync();
    settleCloud();
    EXPECT_EQ(view->page(), Page::reader);
    EXPECT_TRUE(shows(u"From preparation"_qs));
}

// A change of the library's structure arrives (another window, a sync) while the user
// types in the editor: the editor stays, keeps its focus and its text, and only the parts
// that show the structure follow.
TEST_F(KnowledgeViewTest, TypingGoesOnWhileTheStructureChanges)
{
    makeView();
    view->setSelected(numbered(1));
    click(u"Edit"_qs);
    auto *notes = find<QPlainTextEdit>(u"Your notes"_qs);
    ASSERT_NE(notes, nullptr);
    const QString before = notes->toPlainText();
    notes->setFocus();
    notes->moveCursor(QTextCursor::End);
    // Keys go to the window's focus widget, as the keyboard's do. (The window's own focus
    // child, since the offscreen platform may deactivate the window meanwhile.)
    const auto type = [this](const QString &keys) {
        QWidget *focus = view->focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, keys);
    };
    type(u"abc"_qs);

    // The new collection is made through the account, as another window would, between two batches
    // of typing.
    ASSERT_TRUE(
        run(cloud->editLibrary(u"collection"_qs, numbered(73), u"Side projects"_qs, std::nullopt, std::nullopt)));
    type(u"def"_qs);

    // Same widget, same focus, and both batches of keys land in the text and in the model.
    EXPECT_EQ(find<QPlainTextEdit>(u"Your notes"_qs), notes);
    EXPECT_EQ(view->focusWidget(), notes);
    EXPECT_EQ(notes->toPlainText(), before + u"abcdef"_qs);
    EXPECT_EQ(modelItem(1)->body, before + u"abcdef"_qs);
    auto *moveTo = find<QComboBox>(u"Move to"_qs);
    ASSERT_NE(moveTo, nullptr);
    // The picker gains the new collection while keeping the entry's current place, and the +
    // Section menu lists every collection with the new one last.
    EXPECT_GE(moveTo->findText(u"Side projects"_qs), 0);
    EXPECT_EQ(moveTo->currentText(), u"Behavioral → Leadership"_qs);
    QStringList menu;
    for (QAction *action : find(u"+ Section"_qs)->findChild<QMenu *>()->actions())
        menu.append(action->iconText());
    EXPECT_EQ(menu, (QStringList {u"Behavioral"_qs, u"Projects"_qs, u"Side projects"_qs}));
}

// A section made with the editor's "+ Section" takes the open entry: the editor shows it
// in the picker and the back link names its collection.
TEST_F(KnowledgeViewTest, ASectionMadeFromTheEditorShowsInTheEditor)
{
    makeView();
    view->setSelected(numbered(3));
    click(u"Edit"_qs);
    // Entry 3 has no section, so its back link leads to the knowledge page.
    EXPECT_TRUE(shows(u"← Knowledge"_qs));
    QAction *behavioralMenu = nullptr;
    for (QAction *action : find(u"+ Section"_qs)->findChild<QMenu *>()->actions()) {
        if (action->iconText() == u"Behavioral")
            behavioralMenu = action;
    }
    ASSERT_NE(behavioralMenu, nullptr);
    // Triggering the Behavioral action opens the folder sheet for a new section in that
    // collection.
    behavioralMenu->trigger();
    LibraryFolderSheet *sheet = view->folderSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->nameField()->setText(u"Stories"_qs);
    sheet->saveButton()->click();
    ASSERT_TRUE(waitUntil([this] { return !view->folderSheet(); }, patience));

    std::optional<QUuid> stories;
    for (const LibrarySection &section : cloud->replica().libraryStructure->sections) {
        if (section.title == u"Stories")
            stories = section.id;
    }
    ASSERT_TRUE(stories);
    // The open entry moves into the new section and the editor stays open, with its back link and
    // picker now naming Behavioral.
    EXPECT_EQ(modelItem(3)->sectionID, stories);
    EXPECT_EQ(view->page(), Page::editor);
    EXPECT_TRUE(shows(u"← Behavioral"_qs));
    EXPECT_FALSE(shows(u"← Knowledge"_qs));
    EXPECT_EQ(find<QComboBox>(u"Move to"_qs)->currentText(), u"Behavioral → Stories"_qs);
}

// The account asks for a new sign-in while the resume sheet is open: the resume saved
// afterwards is dropped.
TEST_F(KnowledgeViewTest, AResumeSavedWhileSignInIsRequiredIsDropped)
{
    makeView();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Resume.txt"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Ten years of platform work.");
    file.close();
    click(u"Import resume…"_qs);
    ResumeImportView *sheet = view->resumeSheet();
    ASSERT_NE(sheet, nullptr);
    chooser.answers = {path};
    // The file is read before the account needs a sign-in, so the save button is ready when the
    // test presses it.
    sheet->chooseFile();
    ASSERT_TRUE(waitUntil([sheet] { return !sheet->state().loading; }, patience));

    // A 401 on the structure read makes the account require a login while keeping the same user.
    server.enqueue("POST", u"/rest/v1/rpc/private_library_structure"_qs,
        FakeHttpReply::json(401, QJsonObject {{u"message"_qs, u"JWT expired"_qs}}));
    cloud->requestSync();
    settleCloud();
    ASSERT_TRUE(cloud->requiresLogin());
    ASSERT_EQ(cloud->user()->id, alice);

    QPushButton *save = nullptr;
    for (QPushButton *button : sheet->findChildren<QPushButton *>()) {
        if (button->text() == u"Save resume")
            save = button;
    }
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    save->click();
    // Nothing is added to the list and nothing is selected, so the view never opens a reader for a
    // resume.
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_EQ(model->knowledge().size(), 3);
    EXPECT_EQ(view->selected(), std::nullopt);
    EXPECT_NE(view->page(), Page::reader);
}

// Titles from outside wrap in the rows instead of widening the page, and show an "&" as
// written, in the rows and in the editor's section menu.
TEST_F(KnowledgeViewTest, LongAndAmpersandTitlesShowAsWrittenWithoutWideningThePage)
{
    // 130 characters of repeated text, long enough that it has to wrap at the narrow page width.
    const QString longTitle
        = QString(u"Led the cross-team migration of the payments platform "_qs).repeated(3).left(130);
    QList<KnowledgeItem> knowledge = model->knowledge();
    knowledge.append(item(10, longTitle));
    knowledge.append(item(11, u"R&D budget"_qs));
    model->setKnowledge(knowledge);
    // A collection whose name holds an ampersand, which the editor's section menu must show
    // unchanged.
    ASSERT_TRUE(run(cloud->editLibrary(u"collection"_qs, numbered(73), u"R&D"_qs, std::nullopt, std::nullopt)));

    makeView();
    // The page column's width when the window has its least size.
    constexpr int pageWidth = 620;
    // Sized to the narrow page width, so the long title cannot fit on one line.
    view->resize(pageWidth, 900);
    openCard(u"Behavioral"_qs);
    KnowledgeEntryRow *longRow = nullptr;
    KnowledgeEntryRow *ampersandRow = nullptr;
    const auto findRows = [&] {
        for (KnowledgeEntryRow *row : view->findChildren<KnowledgeEntryRow *>()) {
            if (row->item().id == numbered(10))
                longRow = row;
            if (row->item().id == numbered(11))
                ampersandRow = row;
        }
        return longRow != nullptr && ampersandRow != nullptr;
    };
    // The rows are there and take no more than the page's width once the layout has settled.
    ASSERT_TRUE(waitUntil(
        [&] { return findRows() && view->minimumSizeHint().width() <= pageWidth && longRow->width() <= pageWidth; },
        patience))
        << view->minimumSizeHint().width() << " against " << pageWidth;
    // Wrapped: the whole title, on at least two lines.
    KnowledgeEntryDisclosure *longTitleButton = longRow->disclosure();
    EXPECT_EQ(longTitleButton->title(), longTitle);
    // The row takes the height its wrapped title needs once the layout has settled.
    EXPECT_TRUE(waitUntil(
        [&] { return longTitleButton->height() == longTitleButton->heightAt(longTitleButton->width()); }, patience));
    // heightAt gives the height the disclosure needs at a width; once settled at it, a wrapped
    // title must span at least two font lines.
    EXPECT_GE(longTitleButton->height(), 2 * longTitleButton->fontMetrics().height());
    EXPECT_EQ(ampersandRow->disclosure()->title(), u"R&D budget"_qs);
    // An empty text() keeps "&" from being taken as a mnemonic; the title and accessible name keep
    // it as written.
    EXPECT_TRUE(ampersandRow->disclosure()->text().isEmpty()) << "no shortcut from the title";
    EXPECT_EQ(ampersandRow->disclosure()->accessibleName(), u"Expand R&D budget"_qs);

    view->setSelected(numbered(11));
    click(u"Edit"_qs);
    QStringList menu;
    for (QAction *action : find(u"+ Section"_qs)->findChild<QMenu *>()->actions())
        menu.append(action->iconText());
    EXPECT_EQ(menu, (QStringList {u"Behavioral"_qs, u"Projects"_qs, u"R&D"_qs}));
}

// The open entry changes elsewhere: the editor shows the new values at once, and the next
// key goes into the new text, never into the old one written back over it.
TEST_F(KnowledgeViewTest, TheEditorFollowsItsEntryChangedElsewhere)
{
    openEditor(1);
    auto *title = find<QLineEdit>(u"Title"_qs);
    auto *notes = find<QPlainTextEdit>(u"Your notes"_qs);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(notes, nullptr);
    notes->setFocus();
    notes->moveCursor(QTextCursor::End);
    // Showing a change writes nothing back: the list changes once per change made here.
    int listChanges = 0;
    QObject::connect(model.get(), &SessionModel::knowledgeChanged, view.get(), [&] { ++listChanges; });

    changeEntry(1, [](KnowledgeItem &item) {
        item.title = u"Led the payments migration"_qs;
        item.body = u"Newer notes"_qs;
    });
    // One outside change, one signal: showing it in the editor wrote nothing back.
    EXPECT_EQ(listChanges, 1);
    EXPECT_EQ(title->text(), u"Led the payments migration"_qs);
    EXPECT_EQ(notes->toPlainText(), u"Newer notes"_qs);
    // The key goes after the new text, not into the old text written back over it.
    QTest::keyClicks(notes, u"!"_qs);
    EXPECT_EQ(modelItem(1)->body, u"Newer notes!"_qs);
    EXPECT_EQ(modelItem(1)->title, u"Led the payments migration"_qs);
    EXPECT_EQ(replicaRecord(1).body, u"Newer notes!"_qs);
    EXPECT_EQ(find<QPlainTextEdit>(u"Your notes"_qs), notes) << "the editor is not rebuilt";
    EXPECT_EQ(view->focusWidget(), notes);

    // Another device's edit of every other field arrives by sync while the caret sits in
    // the middle of the notes: the caret stays at its place in the text.
    QTextCursor caret = notes->textCursor();
    // Caret 5 sits after "Newer" in "Newer notes!". The new body "Even newer notes!" shares the
    // tail "ewer notes!", so the caret keeps its four units into that tail and lands on 10, right
    // after "newer", where the X below is typed.
    caret.setPosition(5);
    notes->setTextCursor(caret);
    editElsewhere(1, [](CloudKnowledge &remote) {
        remote.body = u"Even newer notes!"_qs;
        remote.tags = QStringList {u"payments"_qs, u"migration"_qs};
        remote.related_questions = QStringList {u"Why then?"_qs, u"What broke?"_qs};
        remote.kind = u"resume"_qs;
        remote.category = u"idea"_qs;
        remote.voice_preference = u"outline"_qs;
    });
    ASSERT_EQ(modelItem(1)->body, u"Even newer notes!"_qs);
    EXPECT_EQ(notes->toPlainText(), u"Even newer notes!"_qs);
    EXPECT_EQ(find<QLineEdit>(u"Tags, separated by commas"_qs)->text(), u"payments, migration"_qs);
    EXPECT_EQ(find<QPlainTextEdit>(u"Related questions"_qs)->toPlainText(), u"Why then?\nWhat broke?"_qs);
    EXPECT_EQ(find<QComboBox>(u"Material type"_qs)->currentText(), u"Resume"_qs);
    EXPECT_EQ(find<QComboBox>(u"Wording"_qs)->currentText(), u"Outline"_qs);
    EXPECT_EQ(find<QCheckBox>(u"Use in live conversations"_qs), nullptr) << "a resume shows its note instead";
    EXPECT_TRUE(shows(u"Choose one resume for each conversation in Prepare. Other resume versions will stay out of "
                      "that conversation’s context."_qs));
    QTest::keyClicks(notes, u"X"_qs);
    EXPECT_EQ(modelItem(1)->body, u"Even newerX notes!"_qs);

    // Moved elsewhere to another section and left out of live conversations.
    listChanges = 0;
    // Section, kind and live flag change together, and the editor again follows with one list
    // change.
    changeEntry(1, [&](KnowledgeItem &item) {
        item.sectionID = unsorted;
        item.kind = u"story"_qs;
        item.selected = false;
    });
    EXPECT_EQ(listChanges, 1);
    EXPECT_EQ(find<QComboBox>(u"Move to"_qs)->currentText(), u"Behavioral → Unsorted"_qs);
    auto *live = find<QCheckBox>(u"Use in live conversations"_qs);
    ASSERT_NE(live, nullptr);
    EXPECT_FALSE(live->isChecked());
}

// What the user types changes the entry as well; the fields being typed in keep their text,
// caret and undo history, and a sync that hands the entry back changes none of them.
TEST_F(KnowledgeViewTest, TypingIsNotShownAfreshAsAChange)
{
    openEditor(1);
    auto *title = find<QLineEdit>(u"Title"_qs);
    auto *notes = find<QPlainTextEdit>(u"Your notes"_qs);
    auto *tags = find<QLineEdit>(u"Tags, separated by commas"_qs);
    auto *questions = find<QPlainTextEdit>(u"Related questions"_qs);
    ASSERT_NE(title, nullptr);
    ASSERT_NE(notes, nullptr);
    ASSERT_NE(tags, nullptr);
    ASSERT_NE(questions, nullptr);

    // Caret 3 is right after "Led"; the eight characters of " swiftly" leave it at 11.
    title->setCursorPosition(3);
    QTest::keyClicks(title, u" swiftly"_qs);
    EXPECT_EQ(title->text(), u"Led swiftly a migration"_qs);
    EXPECT_EQ(title->cursorPosition(), 11);
    EXPECT_TRUE(title->isUndoAvailable());

    QTextCursor caret = notes->textCursor();
    // Caret 9 plus the six characters of " Again" gives 15.
    caret.setPosition(9);
    notes->setTextCursor(caret);
    QTest::keyClicks(notes, u" Again"_qs);
    EXPECT_EQ(notes->textCursor().position(), 15);
    EXPECT_TRUE(notes->document()->isUndoAvailable());

    QTest::keyClicks(tags, u" a , ,b"_qs);
    EXPECT_EQ(tags->text(), u" a , ,b"_qs) << "shown as typed until the field is left";
    QTest::keyClicks(questions, u"Why?"_qs);
    // Return after "Why?" leaves a second, empty line, which the model keeps as an empty question.
    QTest::keyClick(questions, Qt::Key_Return);
    EXPECT_EQ(modelItem(1)->relatedQuestions, (QStringList {u"Why?"_qs, QString()}));

    // The sync uploads the entry and hands back its copy, whose questions have no blank line.
    cloud->requestSync();
    settleCloud();
    ASSERT_EQ(backendRow(1).value(u"title"_qs).toString(), u"Led swiftly a migration"_qs);
    // The backend's copy drops the empty line, yet the field keeps "Why?\n" and its caret, so
    // typing goes on in the second line and becomes a second question.
    ASSERT_EQ(modelItem(1)->relatedQuestions, (QStringList {u"Why?"_qs}));
    EXPECT_EQ(questions->toPlainText(), u"Why?\n"_qs);
    QTest::keyClicks(questions, u"How?"_qs);
    EXPECT_EQ(modelItem(1)->relatedQuestions, (QStringList {u"Why?"_qs, u"How?"_qs}));
    // Caret positions and undo stacks in title and notes survive the sync, and the tags keep their
    // raw text.
    EXPECT_EQ(title->cursorPosition(), 11);
    EXPECT_TRUE(title->isUndoAvailable());
    EXPECT_EQ(notes->textCursor().position(), 15);
    EXPECT_TRUE(notes->document()->isUndoAvailable());
    EXPECT_EQ(tags->text(), u" a , ,b"_qs);
}

// The open entry leaves the list (archived on another device): the waiting page shows and
// nothing writes the entry back; when it returns, the editor shows it as it is then.
TEST_F(KnowledgeViewTest, AnEntryDeletedElsewhereLeavesTheEditor)
{
    openEditor(1);
    auto *notes = find<QPlainTextEdit>(u"Your notes"_qs);
    ASSERT_NE(notes, nullptr);
    // A copy of the entry taken before removal, brought back later under a new title.
    const KnowledgeItem gone = *modelItem(1);

    QList<KnowledgeItem> without = model->knowledge();
    without.removeIf([](const KnowledgeItem &item) { return item.id == numbered(1); });
    model->setKnowledge(without);
    EXPECT_EQ(view->page(), Page::waiting);
    EXPECT_TRUE(shows(u"Waiting for your material"_qs));
    EXPECT_FALSE(notes->isVisible());
    // An event pass gives any deferred write a chance to run; the entry must still be gone and the
    // list two long.
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_FALSE(modelItem(1)) << "nothing writes the entry back";
    EXPECT_EQ(model->knowledge().size(), 2);

    KnowledgeItem back = gone;
    back.title = u"Restored on the web"_qs;
    QList<KnowledgeItem> with = model->knowledge();
    with.append(back);
    model->setKnowledge(with);
    // The entry's return reopens the editor, showing the version that arrived rather than the one
    // removed.
    EXPECT_EQ(view->page(), Page::editor);
    auto *title = find<QLineEdit>(u"Title"_qs);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), u"Restored on the web"_qs);
}

} // namespace knowledge_view_test

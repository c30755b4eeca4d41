/*
 * Drives the knowledge explore screen against a fake backend. Each test signs in through the
 * account harness and seeds pack and entry rows, then builds an ExploreBrowser, with its defaults
 * kept in an INI file under the temporary home, and an ExploreView over it. Widgets are found by
 * walking the view's children and keeping those visible to the page. Tests click buttons or emit
 * card signals, then wait on the browser's loading flag and the event queue before checking what
 * is drawn. A FakeUrlOpener records the links the reader asks to open, and setting
 * BRIVANE_SNAPSHOTS saves a PNG of each checked state.
 */
#include "app/knowledge/ExploreView.h"
#include "app/kit/WorkspaceArticle.h"
#include "app/kit/WorkspaceCard.h"
#include "app/kit/WorkspaceEmpty.h"
#include "app/kit/WorkspaceText.h"
#include "app/knowledge/ExploreBrowser.h"
#include "platform/system/FakeUrlOpener.h"

#include "support/AccountHarness.h"
#include "support/TemporaryHome.h"

#include <QAbstractButton>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace explore_view_test {

// Version ids are numbered(5000 + pack), so packRow's current_version and entryRow's version_id
// agree for the same pack number; pack 1 gives numbered(5001) in both.
QUuid versionOf(int pack)
{
    return numbered(5000 + pack);
}

// Pack ids use numbered(1000 + n) and entry ids use numbered(2000 + n), so for the small numbers
// used here a pack and a topic never share an id.
QJsonObject packRow(int n)
{
    return QJsonObject {
        {"id", uuidLower(numbered(1000 + n))},
        {"title", QStringLiteral("Systems design %1").arg(n)},
        {"description", "Caching, queues and consistency, with the questions that follow them."},
        {"author", "Editors"},
        {"license", "CC BY 4.0"},
        {"source_url", "https://example.org/pack"},
        {"language", "en"},
        {"tags", QJsonArray {"design", "backend"}},
        {"updated_at", "2026-03-05T14:07:09Z"},
        {"current_version", uuidLower(versionOf(n))},
    };
}

// The body holds a link, a fenced SQL block and an "Analysis & reference approach" heading, which
// the reader test expects to be hidden until revealed. Every entry sits in the one "Caching"
// chapter, so two entries give one chapter in the contents line. Its "eviction" tag is the one the
// last step clicks.
QJsonObject entryRow(int pack, int n, const QString &sourceUrl)
{
    return QJsonObject {
        {"id", uuidLower(numbered(2000 + n))},
        {"version_id", uuidLower(versionOf(pack))},
        {"position", n},
        {"title", QStringLiteral("Topic %1").arg(n)},
        {"body",
            "# Topic\n\nRead [the notes](https://example.org/notes).\n\n```sql\nselect 1; -- one\n```\n"
            "## Analysis & reference approach\nHidden."},
        {"source_url", sourceUrl},
        {"metadata",
            QJsonObject {
                {"chapter", QJsonObject {{"slug", "caching"}, {"title", "Caching"}, {"position", 2}}},
                {"number", QStringLiteral("2.%1").arg(n)},
                {"difficulty", "Core"},
                {"tags", QJsonArray {"ttl", "eviction"}},
                {"summary", "When to cache and how to keep it fresh."},
                {"provenance", "editor-written"},
            }},
    };
}

// isVisibleTo(root) counts a widget that would show together with root, so children of hidden
// pages are skipped; findChildren searches recursively.
template <typename T> QList<T *> visibleOf(QWidget *root)
{
    QList<T *> out;
    for (T *child : root->findChildren<T *>())
        if (child->isVisibleTo(root))
            out.append(child);
    return out;
}

// Matches on either the shown text or the accessible name and returns the first hit in
// findChildren order, or nullptr when no visible button matches.
QAbstractButton *buttonNamed(QWidget *root, const QString &name)
{
    for (QAbstractButton *button : visibleOf<QAbstractButton>(root))
        if (button->text() == name || button->accessibleName() == name)
            return button;
    return nullptr;
}

bool showsText(QWidget *root, const QString &text)
{
    for (WorkspaceText *label : visibleOf<WorkspaceText>(root))
        if (label->text() == text)
            return true;
    return false;
}

class ExploreViewTest : public AccountHarness
{
protected:
    // make builds the harness, start launches the account and settle lets its startup work finish,
    // all before any test signs in.
    ExploreViewTest()
    {
        make();
        account->start();
        settle();
    }

    // Must run after the test has signed in and seeded rows, since the browser is created here and
    // its first load reads whatever the fake backend holds at that moment.
    void open()
    {
        ExploreBrowser::Environment env;
        env.backend = backendConfig();
        env.search = {server.baseUrl(), clock};
        env.clock = clock;
        const QString file = TemporaryHome::home() + QStringLiteral("/explore.ini");
        // Each call opens a new QSettings on the same file, so defaults saved by the browser
        // persist across openings within a test.
        env.openDefaults = [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); };
        browser = std::make_unique<ExploreBrowser>(account.get(), env);
        view = std::make_unique<ExploreView>(browser.get(), &opener);
        view->resize(900, 1400);
        view->show();
        browser->show();
        // Both the view and the browser are shown before waiting; idle then returns once the first
        // load has finished and been drawn.
        idle();
    }

    // Waits until no load runs and the view has drawn the state it left.
    void idle()
    {
        // A load begins on a later turn of the loop; the view redraws on the turn after a change.
        ASSERT_TRUE(waitForQueuedWork());
        ASSERT_TRUE(waitUntil([this] { return !browser->loading(); }, 10s));
        ASSERT_TRUE(waitForQueuedWork());
    }

    void snapshot(const char *name)
    {
        // Without the variable nothing is written; with it, snapshot("explore-shelf") saves
        // explore-shelf.png in that folder.
        const QString folder = qEnvironmentVariable("BRIVANE_SNAPSHOTS");
        if (!folder.isEmpty())
            view->grab().save(QDir(folder).filePath(QString::fromUtf8(name) + QStringLiteral(".png")));
    }

    // Records requested URLs instead of opening them; the reader step checks opener.opened.
    FakeUrlOpener opener;
    std::unique_ptr<ExploreBrowser> browser;
    std::unique_ptr<ExploreView> view;
};

// A signed-in account with no packs gets exactly one empty state, with a "Clear filters" button
// and no cards.
TEST_F(ExploreViewTest, EmptyShelfOffersToClearTheFilters)
{
    signInAndSettle(alice);
    open();
    ASSERT_EQ(visibleOf<WorkspaceEmpty>(view->page()).size(), 1);
    EXPECT_NE(buttonNamed(view->page(), QStringLiteral("Clear filters")), nullptr);
    EXPECT_TRUE(visibleOf<WorkspaceCard>(view->page()).isEmpty());
    snapshot("explore-empty");
}

// Two packs and two entries of pack 1 go from shelf to contents to reader. The second entry's
// source spells its scheme in upper case, which a later step uses to show that no source link
// appears.
TEST_F(ExploreViewTest, ShelfContentsAndReaderDrawTheBrowserState)
{
    signInAndSettle(alice);
    for (int n : {1, 2})
        backend.addRow(QStringLiteral("knowledge_packs"), alice, packRow(n));
    backend.addRow(
        QStringLiteral("knowledge_pack_entries"), alice, entryRow(1, 1, QStringLiteral("https://example.org/t1")));
    backend.addRow(
        QStringLiteral("knowledge_pack_entries"), alice, entryRow(1, 2, QStringLiteral("HTTPS://example.org/t2")));
    open();

    // The shelf: one card per pack, no empty state.
    const QList<WorkspaceCard *> cards = visibleOf<WorkspaceCard>(view->page());
    ASSERT_EQ(cards.size(), 2);
    EXPECT_TRUE(visibleOf<WorkspaceEmpty>(view->page()).isEmpty());
    snapshot("explore-shelf");

    // A card opens its pack: the contents list one chapter with both topics.
    Q_EMIT cards.first()->clicked();
    idle();
    ASSERT_TRUE(browser->selected());
    EXPECT_TRUE(showsText(view->page(), QStringLiteral("Caching")));
    // One chapter, because both seeded entries carry the same "caching" chapter in their metadata.
    EXPECT_TRUE(showsText(view->page(), QStringLiteral("1 chapters · 2 topics available")));
    QAbstractButton *topic = buttonNamed(view->page(), QStringLiteral("Topic 1"));
    ASSERT_NE(topic, nullptr);
    snapshot("explore-contents");

    // The reader: the article with its analysis hidden, the source link for an https source.
    topic->click();
    // The article appears only after queued work, so the step polls for it rather than checking at
    // once.
    ASSERT_TRUE(waitUntil([this] { return view->article() != nullptr; }));
    ASSERT_TRUE(browser->topic());
    EXPECT_FALSE(view->article()->revealed());
    // The provenance "editor-written" from entryRow is drawn title-cased in this line.
    EXPECT_TRUE(showsText(view->page(), QStringLiteral("Editor Written · Reviewed —")));
    QAbstractButton *source = buttonNamed(view->page(), QStringLiteral("Read the original article ↗"));
    ASSERT_NE(source, nullptr);
    source->click();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first(), QUrl(QStringLiteral("https://example.org/t1")));

    // The reveal state survives a redraw of the same topic and language.
    view->article()->setRevealed(true);
    WorkspaceArticle *article = view->article();
    // The redraw must keep the same WorkspaceArticle object; that object identity is what carries
    // the reveal state over.
    view->redraw();
    EXPECT_EQ(view->article(), article);
    EXPECT_TRUE(view->article()->revealed());
    snapshot("explore-reader");

    // Another language starts the article afresh.
    browser->setReadingLanguage(QStringLiteral("zh"));
    ASSERT_TRUE(waitUntil([this] {
        return showsText(
            view->page(), QStringLiteral("中文暂未提供，本篇显示英文。 / This topic is available in English only."));
    }));
    ASSERT_NE(view->article(), nullptr);
    EXPECT_FALSE(view->article()->revealed());
    // Switching back to English means the following steps match English labels again.
    browser->setReadingLanguage(QStringLiteral("en"));
    ASSERT_TRUE(waitForQueuedWork());

    // A source written with an upper-case scheme shows no link.
    browser->openTopic(browser->articles().at(1));
    ASSERT_TRUE(waitForQueuedWork());
    EXPECT_EQ(buttonNamed(view->page(), QStringLiteral("Read the original article ↗")), nullptr);

    // A tag goes back to the shelf and searches for it.
    QAbstractButton *tag = buttonNamed(view->page(), QStringLiteral("eviction"));
    ASSERT_NE(tag, nullptr);
    tag->click();
    ASSERT_TRUE(waitUntil([this] { return view->searchField()->text() == QStringLiteral("eviction"); }));
    EXPECT_FALSE(browser->selected());
    EXPECT_EQ(browser->query(), QStringLiteral("eviction"));
    EXPECT_EQ(view->searchField()->text(), QStringLiteral("eviction"));
    EXPECT_TRUE(view->searchField()->isVisibleTo(view.get()));
}

} // namespace explore_view_test

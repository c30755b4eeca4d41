/*
 * Exercises the explore browser against a fake backend server and a fake shared-knowledge search
 * service, covering catalog paging, failed loads, account switches, pack and topic navigation,
 * debounced search and remembered settings. Each fixture test starts from a running account and
 * opens the browser through open(), which builds an Environment aimed at the fake server, the
 * harness clock and an INI file in the temporary home. Tests either seed rows into the backend or
 * enqueue replies that are served ahead of the backend's own. They then call idle() so loads
 * finish before they check packs, articles, messages and recorded requests. Helpers derive every
 * id from a small integer so that rows, entries and hits can refer to each other.
 */
#include "app/knowledge/ExploreBrowser.h"

#include "support/AccountHarness.h"
#include "support/FakeSharedKnowledgeService.h"
#include "support/TemporaryHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace brivane;
using namespace brivane::test;
using namespace std::chrono_literals;

namespace explore_browser_test {

// REST paths whose GET requests the tests count and inspect; the first serves the catalog, the
// second the topics of a pack version.
const QString packs = QStringLiteral("/rest/v1/knowledge_packs");
const QString entries = QStringLiteral("/rest/v1/knowledge_pack_entries");

// Pack n's current version id, offset by 5000 so it stays clear of pack ids (1000 + n) and entry
// ids (2000 + n) for the numbers used here.
QUuid versionOf(int pack)
{
    return numbered(5000 + pack);
}

// Catalog row for pack n with id numbered(1000 + n), title "Pack n" and current_version
// versionOf(n); catalog and slug keys are added only when non-empty, so the default row has
// neither.
QJsonObject packRow(int n, QJsonObject catalog = {}, const QString &slug = {})
{
    QJsonObject row {
        {"id", uuidLower(numbered(1000 + n))},
        {"title", QStringLiteral("Pack %1").arg(n)},
        {"description", "About it"},
        {"author", "Editors"},
        {"license", "CC BY 4.0"},
        {"source_url", "https://example.org/pack"},
        {"language", "en"},
        {"tags", QJsonArray {"design"}},
        {"current_version", uuidLower(versionOf(n))},
    };
    if (!catalog.isEmpty())
        row.insert("catalog", catalog);
    if (!slug.isEmpty())
        row.insert("slug", slug);
    return row;
}

// Entry row n of the given pack's current version with position n, so ordering by position sorts
// entries by n whatever the insertion order; source_path is set only when given.
QJsonObject entryRow(int pack, int n, const QString &sourcePath = {})
{
    QJsonObject row {
        {"id", uuidLower(numbered(2000 + n))},
        {"version_id", uuidLower(versionOf(pack))},
        {"position", n},
        {"title", QStringLiteral("Topic %1").arg(n)},
        {"body", "Body"},
        {"source_url", "https://example.org/topic"},
    };
    if (!sourcePath.isEmpty())
        row.insert("source_path", sourcePath);
    return row;
}

// Rewrites the fake service's first canned hit to point at pack and entry ids built like the rows
// but in upper case, while rows store them in lower case, so openHit has to match ids across
// letter case.
SharedKnowledgeHit hitFor(int pack, int entry)
{
    SharedKnowledgeHit hit = FakeSharedKnowledgeService::hit(1);
    hit.pack_id = uuidUpper(numbered(1000 + pack));
    hit.entry_id = uuidUpper(numbered(2000 + entry));
    return hit;
}

class ExploreBrowserTest : public AccountHarness
{
protected:
    // Signing in is left to each test so the signed-out state can be checked too.
    ExploreBrowserTest()
    {
        make();
        account->start();
        settle();
    }

    // Search and backend go to the fake server with the harness clock, so clock->advance drives
    // the search pause; defaults come from the same explore.ini each time, so a browser built
    // later reads what an earlier one stored.
    ExploreBrowser::Environment explore() const
    {
        ExploreBrowser::Environment env;
        env.backend = backendConfig();
        env.search = {server.baseUrl(), clock};
        env.clock = clock;
        const QString file = TemporaryHome::home() + QStringLiteral("/explore.ini");
        env.openDefaults = [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); };
        return env;
    }

    // Replaces any earlier browser, shows it and waits for the load that showing starts, so
    // callers see a settled catalog.
    ExploreBrowser &open()
    {
        browser = std::make_unique<ExploreBrowser>(account.get(), explore());
        browser->show();
        idle();
        return *browser;
    }

    // Waits until no load runs.
    void idle()
    {
        // A load begins on a later turn of the loop.
        ASSERT_TRUE(waitForQueuedWork());
        // The ten-second bound covers delayed replies; the second wait lets work queued as the
        // load finished run before any assertion.
        ASSERT_TRUE(waitUntil([this] { return !browser->loading(); }, 10s));
        ASSERT_TRUE(waitForQueuedWork());
    }

    // Adds packs from, from + 1 and so on, all under the same account; for example addPacks(2)
    // adds packs 1 and 2.
    void addPacks(int count, int from = 1)
    {
        for (int n = from; n < from + count; ++n)
            backend.addRow(QStringLiteral("knowledge_packs"), alice, packRow(n));
    }

    // Percent-decoded query strings of each GET to path, in request order, so tests compare plain
    // text.
    QList<QByteArray> queries(const QString &path) const
    {
        QList<QByteArray> out;
        for (const RecordedRequest &request : server.requestsTo("GET", path))
            out.append(QByteArray::fromPercentEncoding(request.rawQuery));
        return out;
    }

    QStringList titles() const
    {
        QStringList out;
        for (const SharedPack &pack : browser->packs())
            out.append(pack.title);
        return out;
    }

    QStringList topics() const
    {
        QStringList out;
        for (const SharedArticle &article : browser->articles())
            out.append(article.title);
        return out;
    }

    // Fake search service on the same server; tests set its reply or failure and read the searches
    // and request bodies it received.
    FakeSharedKnowledgeService shared {server};
    // Null until a test calls open(), which replaces it.
    std::unique_ptr<ExploreBrowser> browser;
};

// A page of at least 100 rows advances the offset by 100 and a shorter page ends paging; the last
// case shows that a next offset of 100,000 is refused, so reading stops there.
TEST(ExploreBrowserPaging, NextOffset)
{
    struct Case {
        qint64 offset;
        qsizetype rows;
        std::optional<qint64> next;
    };
    const Case cases[] = {
        {0, 100, 100},
        {0, 99, std::nullopt},
        {0, 0, std::nullopt},
        {100, 101, 200},
        {99'800, 100, 99'900},
        {99'900, 100, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExploreBrowser::nextOffset(c.offset, c.rows), c.next) << c.offset << " " << c.rows;
}

// Counts 0 and 99 need one request, 100 needs a second that comes back empty, and 230 needs three
// pages of 100, 100 and 30 rows.
TEST_F(ExploreBrowserTest, ReadsTheCatalogInPagesOfAHundred)
{
    struct Case {
        int packs;
        QList<QByteArray> offsets;
    };
    const Case cases[] = {
        {0, {"0"}},
        {99, {"0"}},
        {100, {"0", "100"}},
        {230, {"0", "100", "200"}},
    };
    signInAndSettle(alice);
    int added = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.packs);
        // Rows persist across cases, so only the difference is added; going from 100 to 230 adds
        // packs 101 to 230.
        addPacks(c.packs - added, added + 1);
        added = c.packs;
        // Earlier requests are sliced off so each case sees only the pages of its own load.
        const qsizetype before = server.requestsTo("GET", packs).size();
        // The first case opens the browser, and showing it starts the load; later cases refresh
        // instead.
        if (!browser)
            open();
        else {
            browser->refresh();
            idle();
        }
        const QList<RecordedRequest> sent = server.requestsTo("GET", packs).mid(before);
        ASSERT_EQ(sent.size(), c.offsets.size());
        for (qsizetype i = 0; i < sent.size(); ++i)
            EXPECT_EQ(QByteArray::fromPercentEncoding(sent.at(i).rawQuery),
                "select=*&order=id.asc&limit=100&offset=" + c.offsets.at(i));
        EXPECT_EQ(browser->packs().size(), c.packs);
        EXPECT_EQ(browser->message(), QString());
        EXPECT_FALSE(browser->loading());
    }
    // The catalog read is a plain authenticated GET with a bearer token, no Prefer header and no
    // body.
    const RecordedRequest first = server.requestsTo("GET", packs).first();
    EXPECT_EQ(first.header("Authorization")->left(7), "Bearer ");
    EXPECT_EQ(first.header("Prefer"), std::nullopt);
    EXPECT_TRUE(first.body.isEmpty());
    // Backend order is kept.
    EXPECT_EQ(titles().first(), QStringLiteral("Pack 1"));
}

// Each case breaks a refresh in a different way; the earlier shelf must stay and the unavailable
// notice appear, even when only the second page fails.
TEST_F(ExploreBrowserTest, AFailedCatalogPageKeepsTheShelfAsItWas)
{
    // A full page of packs 501 to 600 makes paging ask for a second page, which that case then
    // fails.
    const QByteArray fullPage = [] {
        QJsonArray rows;
        for (int n = 1; n <= 100; ++n)
            rows.append(packRow(500 + n));
        return QJsonDocument(rows).toJson(QJsonDocument::Compact);
    }();
    struct Case {
        const char *name;
        QList<FakeHttpReply> replies; // served in front of the backend's own
    };
    // "a bad row" carries an id that is not a UUID and none of the other fields.
    const Case cases[] = {
        {"server error", {FakeHttpReply::json(500, QJsonObject {{"message", "down"}})}},
        {"refused", {FakeHttpReply::json(401, QJsonObject {{"message", "JWT expired"}})}},
        {"not JSON", {FakeHttpReply::text(200, "<html>")}},
        {"not an array", {FakeHttpReply::json(200, QJsonObject())}},
        {"a bad row", {FakeHttpReply::json(200, QJsonArray {QJsonObject {{"id", "x"}}})}},
        {"dropped", {FakeHttpReply::text(200, "[", "application/json").droppingAfter(0)}},
        {"second page fails", {FakeHttpReply::text(200, fullPage, "application/json"), FakeHttpReply::json(503, {})}},
    };
    signInAndSettle(alice);
    addPacks(2);
    open();
    ASSERT_EQ(titles(), (QStringList {"Pack 1", "Pack 2"}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const FakeHttpReply &reply : c.replies)
            server.enqueue("GET", packs, reply);
        browser->refresh();
        // Loading turns true inside refresh, before any reply has arrived.
        EXPECT_TRUE(browser->loading());
        idle();
        // Every enqueued reply was used up, so one case's replies cannot leak into the next.
        EXPECT_EQ(server.pendingReplies(), 0);
        EXPECT_EQ(browser->message(), ExploreBrowser::unavailableText);
        EXPECT_EQ(titles(), (QStringList {"Pack 1", "Pack 2"}));
    }
    // The next good load clears the notice.
    browser->refresh();
    idle();
    EXPECT_EQ(browser->message(), QString());
}

// Takes the browser from signed out to signed in, then signed out with a pack open, then signed in
// again.
TEST_F(ExploreBrowserTest, FollowsTheSignedInUser)
{
    addPacks(3);
    open();
    // Signed out: a hint, no request.
    EXPECT_EQ(browser->message(), ExploreBrowser::signInText);
    EXPECT_TRUE(browser->packs().isEmpty());
    // While signed out, no catalog request is sent at all.
    EXPECT_EQ(server.requestsTo("GET", packs).size(), 0);

    signInAndSettle(alice);
    idle();
    EXPECT_EQ(browser->packs().size(), 3);
    EXPECT_EQ(browser->message(), QString());

    browser->openPack(browser->packs().first());
    idle();
    // Signing out clears the open pack and its articles as well as the shelf.
    run(account->signOut());
    idle();
    EXPECT_TRUE(browser->packs().isEmpty());
    EXPECT_EQ(browser->selected(), std::nullopt);
    EXPECT_TRUE(browser->articles().isEmpty());
    EXPECT_EQ(browser->message(), ExploreBrowser::signInText);

    // Signing back in reloads the catalog without a refresh call.
    signInAndSettle(alice);
    idle();
    EXPECT_EQ(browser->packs().size(), 3);
}

// A slow reply begun for one account must be discarded once another account has signed in.
TEST_F(ExploreBrowserTest, ALoadOfTheFormerUserStoresNothing)
{
    signInAndSettle(alice);
    open();
    // The next catalog read is slow and would show a pack nobody else has.
    server.enqueue("GET", packs, FakeHttpReply::json(200, QJsonArray {packRow(99)}).after(400ms));
    addPacks(1);
    browser->refresh();
    // Waits until the slow request has gone out, so the switch happens while it is in flight.
    ASSERT_TRUE(server.waitForRequests(server.requests().size() + 1));
    run(account->signOut());
    signInAndSettle(bob);
    // 600 ms outlasts the 400 ms delay, so the stale reply has arrived before the checks.
    processEventsFor(600ms);
    idle();
    EXPECT_EQ(titles(), QStringList {"Pack 1"});
    EXPECT_EQ(browser->message(), QString());
}

// Entries are inserted as 3, 1, 2 and one belongs to pack 2, so the expected list checks both
// ordering by position and filtering by version.
TEST_F(ExploreBrowserTest, LoadsTheEntriesOfTheOpenPack)
{
    signInAndSettle(alice);
    addPacks(2);
    for (int n : {3, 1, 2})
        backend.addRow(QStringLiteral("knowledge_pack_entries"), alice, entryRow(1, n));
    backend.addRow(QStringLiteral("knowledge_pack_entries"), alice, entryRow(2, 9));
    open();
    // The counts below show which calls emit navigated.
    QSignalSpy navigated(browser.get(), &ExploreBrowser::navigated);

    browser->openPack(browser->packs().at(0));
    EXPECT_EQ(navigated.size(), 1);
    idle();
    EXPECT_EQ(topics(), (QStringList {"Topic 1", "Topic 2", "Topic 3"}));
    // The entries query filters on the pack's current version in upper case and pages by position.
    EXPECT_EQ(queries(entries).last(),
        "select=id,source_path,title,body,source_url,metadata&version_id=eq." + uuidUpper(versionOf(1)).toLatin1()
            + "&order=position.asc&limit=100&offset=0");

    browser->openTopic(browser->articles().at(1));
    EXPECT_EQ(navigated.size(), 2);
    // The same topic in another language is no navigation.
    browser->openTopic(browser->articles().at(1).localized(QStringLiteral("zh")));
    EXPECT_EQ(navigated.size(), 2);
    // Closing the reader raises the count from 2 to 4.
    browser->closeReader();
    EXPECT_EQ(navigated.size(), 4);
    EXPECT_EQ(topics().size(), 3); // the trail keeps the entries

    // A pack without a current version reads nothing and says nothing.
    SharedPack unpublished = browser->packs().at(1);
    unpublished.current_version.reset();
    const qsizetype before = queries(entries).size();
    browser->openPack(unpublished);
    idle();
    EXPECT_EQ(queries(entries).size(), before);
    EXPECT_TRUE(browser->articles().isEmpty());
    EXPECT_EQ(browser->message(), QString());

    // A failed read says so while its pack is open.
    server.enqueue("GET", entries, FakeHttpReply::json(500, {}));
    browser->openPack(browser->packs().at(0));
    idle();
    EXPECT_TRUE(browser->articles().isEmpty());
    EXPECT_EQ(browser->message(), ExploreBrowser::articlesFailedText);
    // Closing the pack clears its failure notice.
    browser->closePack();
    EXPECT_EQ(browser->message(), QString());
}

// Opening a second pack while the first pack's entries load slowly must leave the second pack's
// entries, whether the late read succeeds or fails.
TEST_F(ExploreBrowserTest, TheLaterChosenPackWins)
{
    signInAndSettle(alice);
    addPacks(2);
    backend.addRow(QStringLiteral("knowledge_pack_entries"), alice, entryRow(1, 1));
    backend.addRow(QStringLiteral("knowledge_pack_entries"), alice, entryRow(2, 2));
    open();
    struct Case {
        const char *name;
        FakeHttpReply slowFirst;
    };
    const Case cases[] = {
        {"slow success", FakeHttpReply::json(200, QJsonArray {entryRow(1, 1)}).after(300ms)},
        {"slow failure", FakeHttpReply::json(500, {}).after(300ms)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no pack open, so the first open is a fresh load.
        browser->closePack();
        server.enqueue("GET", entries, c.slowFirst);
        browser->openPack(browser->packs().at(0));
        // Makes sure the slow request is in flight before the switch.
        ASSERT_TRUE(server.waitForRequests(server.requests().size() + 1));
        browser->openPack(browser->packs().at(1));
        // 500 ms outlasts the 300 ms delay, so the stale reply arrives before the check.
        processEventsFor(500ms);
        idle();
        EXPECT_EQ(topics(), QStringList {"Topic 2"});
        EXPECT_EQ(browser->message(), QString());
    }
}

// Hits name packs and entries by id, related links by slug and source path.
TEST_F(ExploreBrowserTest, SearchHitsAndRelatedLinksOpenTheirTopic)
{
    signInAndSettle(alice);
    backend.addRow(QStringLiteral("knowledge_packs"), alice, packRow(1, {}, QStringLiteral("system-design")));
    backend.addRow(QStringLiteral("knowledge_packs"), alice, packRow(2, {}, QStringLiteral("caching")));
    backend.addRow(QStringLiteral("knowledge_pack_entries"), alice, entryRow(1, 1, QStringLiteral("intro.md")));
    // Near-miss paths: the related path "basics/ttl" has to pick "basics/ttl.md" (Topic 4), not
    // the bare path (Topic 2) or the upper-case one (Topic 3).
    backend.addRow(QStringLiteral("knowledge_pack_entries"), alice, entryRow(2, 2, QStringLiteral("basics/ttl")));
    backend.addRow(QStringLiteral("knowledge_pack_entries"), alice, entryRow(2, 3, QStringLiteral("basics/TTL.md")));
    backend.addRow(QStringLiteral("knowledge_pack_entries"), alice, entryRow(2, 4, QStringLiteral("basics/ttl.md")));
    open();

    struct Case {
        const char *name;
        std::function<void()> act;
        std::optional<QString> pack;
        std::optional<QString> topic;
        QString message;
    };
    // An unknown entry still opens its pack and an unknown hit pack opens nothing without a
    // notice; only an unknown slug shows a notice, and slugs match case-sensitively.
    const Case cases[] = {
        {"hit, pack id in another case", [&] { browser->openHit(hitFor(1, 1)); }, "Pack 1", "Topic 1", {}},
        {"hit with an unknown entry", [&] { browser->openHit(hitFor(2, 1)); }, "Pack 2", std::nullopt, {}},
        {"hit of an unknown pack", [&] { browser->openHit(hitFor(7, 1)); }, std::nullopt, std::nullopt, {}},
        {"related path plus .md, exactly",
            [&] {
                browser->openRelated(SharedRelated {"caching", "basics/ttl", "TTL"});
            },
            "Pack 2", "Topic 4", {}},
        {"related path unmatched",
            [&] {
                browser->openRelated(SharedRelated {"caching", "basics/x", "X"});
            },
            "Pack 2", std::nullopt, {}},
        {"related slug unknown",
            [&] {
                browser->openRelated(SharedRelated {"Caching", "basics/ttl", "TTL"});
            },
            std::nullopt, std::nullopt, ExploreBrowser::relatedUnavailableText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reader and pack are closed first so each case starts from the shelf.
        browser->closeReader();
        browser->closePack();
        c.act();
        idle();
        EXPECT_EQ(browser->selected() ? std::optional(browser->selected()->title) : std::nullopt, c.pack);
        EXPECT_EQ(browser->topic() ? std::optional(browser->topic()->title) : std::nullopt, c.topic);
        EXPECT_EQ(browser->message(), c.message);
    }
}

// A search goes out between 300 and 400 ms after the last change on the test clock; the tests
// advance 400 ms to trigger one.
TEST_F(ExploreBrowserTest, SearchWaitsForTypingToPause)
{
    signInAndSettle(alice);
    shared.setReply(SharedSearchResponse({FakeSharedKnowledgeService::hit(1), FakeSharedKnowledgeService::hit(2)}, 2));
    open();

    // Only spaces: nothing is asked, the no-match state shows at once.
    browser->setQuery(QStringLiteral("   "));
    // Even a full second later, blank text sends nothing.
    clock->advance(1s);
    processEventsFor(20ms);
    EXPECT_TRUE(shared.searches().isEmpty());
    EXPECT_FALSE(browser->searching());
    EXPECT_TRUE(browser->hits().isEmpty());

    // Typing restarts the pause; only the last text is searched, as typed.
    browser->setQuery(QStringLiteral("cach"));
    // The second change restarts the pause, so 300 ms after it is still too early and 100 ms more
    // fires the search.
    clock->advance(300ms);
    browser->setQuery(QStringLiteral(" caching "));
    clock->advance(300ms);
    processEventsFor(20ms);
    EXPECT_TRUE(shared.searches().isEmpty());
    EXPECT_FALSE(browser->searching());
    clock->advance(100ms);
    ASSERT_TRUE(waitUntil([this] { return shared.searches().size() == 1 && !browser->searching(); }));
    const QJsonObject body = shared.bodies().first();
    // The query is sent untrimmed, with the mixed question type.
    EXPECT_EQ(body.value("query").toString(), QStringLiteral(" caching "));
    EXPECT_EQ(body.value("questionType").toString(), QStringLiteral("mixed"));
    EXPECT_EQ(browser->hits().size(), 2);

    // A long query sends its first 2,000 characters.
    browser->setQuery(QString(3000, u'a'));
    EXPECT_TRUE(browser->hits().isEmpty());
    clock->advance(400ms);
    ASSERT_TRUE(waitUntil([this] { return shared.searches().size() == 2 && !browser->searching(); }));
    EXPECT_EQ(shared.bodies().last().value("query").toString(), QString(2000, u'a'));

    // A failed search shows no error, only no hits.
    shared.fail(FakeHttpReply::json(500, {}));
    browser->setQuery(QStringLiteral("ttl"));
    clock->advance(400ms);
    ASSERT_TRUE(waitUntil([this] { return shared.searches().size() == 3 && !browser->searching(); }));
    EXPECT_TRUE(browser->hits().isEmpty());
    EXPECT_EQ(browser->message(), QString());
}

// Results belong to the account that asked; the typed query survives the switch but is not
// searched again even after the pause has passed.
TEST_F(ExploreBrowserTest, AnAccountChangeDropsTheResultsButKeepsTheQuery)
{
    signInAndSettle(alice);
    addPacks(1);
    shared.setReply(SharedSearchResponse({FakeSharedKnowledgeService::hit(1)}, 1));
    open();
    browser->setQuery(QStringLiteral("caching"));
    clock->advance(400ms);
    ASSERT_TRUE(waitUntil([this] { return browser->hits().size() == 1 && !browser->searching(); }));

    run(account->signOut());
    signInAndSettle(bob);
    idle();
    clock->advance(1s);
    processEventsFor(20ms);
    EXPECT_EQ(browser->query(), QStringLiteral("caching"));
    EXPECT_TRUE(browser->hits().isEmpty());
    EXPECT_EQ(shared.searches().size(), 1);

    // A tag chip goes back to the shelf and searches for the tag.
    ASSERT_EQ(browser->packs().size(), 1);
    browser->openPack(browser->packs().first());
    // searchTag closes the open pack and replaces the query, and the search then waits for the
    // same pause as typing.
    browser->searchTag(QStringLiteral("design"));
    EXPECT_EQ(browser->selected(), std::nullopt);
    EXPECT_EQ(browser->query(), QStringLiteral("design"));
    clock->advance(400ms);
    EXPECT_TRUE(waitUntil([this] { return shared.searches().size() == 2 && !browser->searching(); }));
}

// The language defaults to en and is written through openDefaults, so a browser built from a fresh
// environment on the same file reads it back.
TEST_F(ExploreBrowserTest, ReadingLanguageIsRemembered)
{
    open();
    EXPECT_EQ(browser->readingLanguage(), QStringLiteral("en"));
    browser->setReadingLanguage(QStringLiteral("zh"));
    ExploreBrowser again(account.get(), explore());
    EXPECT_EQ(again.readingLanguage(), QStringLiteral("zh"));
}

// clearFilters resets role and domain but keeps the section, and choosing a section also clears
// the role.
TEST_F(ExploreBrowserTest, SectionAndFilters)
{
    open();
    browser->chooseSection(ExploreShelf::company);
    browser->setRole(QStringLiteral("em"));
    browser->setDomain(QStringLiteral("evaluation"));
    browser->clearFilters();
    EXPECT_EQ(browser->section(), ExploreShelf::company);
    EXPECT_EQ(browser->role(), QString());
    EXPECT_EQ(browser->domain(), QString());
    browser->setRole(QStringLiteral("em"));
    browser->chooseSection(ExploreShelf::core);
    EXPECT_EQ(browser->role(), QString());
}

} // namespace explore_browser_test

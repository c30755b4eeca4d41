/*
 * Checks the pure helpers behind the explore screens: ExploreShelf narrows a list of packs by
 * section, role and domain and builds the filter choices. ExplorePages turns packs and articles
 * into card texts, chapter lists, reader lines and links. Packs, catalogs and articles are built
 * in memory by small factories, so no server or account is involved. The assertions pin exact
 * strings and orderings and the behaviour on missing catalogs, missing translations and unsafe
 * links.
 */
#include "app/knowledge/ExplorePages.h"
#include "app/knowledge/ExploreShelf.h"

#include "core/foundation/Uuid.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace explore_pages_test {

// A pack with a fresh id and two tags; catalog stays absent unless given, so tests can tell a
// missing catalog from an empty one.
SharedPack pack(const QString &title, std::optional<SharedPackCatalog> catalog = std::nullopt)
{
    SharedPack p;
    p.id = newUuid();
    p.title = title;
    p.author = QStringLiteral("Editors");
    p.language = QStringLiteral("en");
    p.license = QStringLiteral("CC BY 4.0");
    p.tags = {QStringLiteral("design"), QStringLiteral("scale")};
    p.catalog = std::move(catalog);
    return p;
}

// roles and domains are assigned only when non-empty.
SharedPackCatalog catalog(const QString &kind, QStringList roles = {}, QStringList domains = {})
{
    SharedPackCatalog c;
    c.kind = kind;
    if (!roles.isEmpty())
        c.roles = roles;
    if (!domains.isEmpty())
        c.domains = domains;
    return c;
}

// The body has three words; metadata exists only when a chapter is given, so "plain" topics have
// none.
SharedArticle topic(const QString &title, std::optional<SharedChapter> chapter = std::nullopt)
{
    SharedArticle a;
    a.id = newUuid();
    a.title = title;
    a.body = QStringLiteral("one two three");
    if (chapter) {
        a.metadata = SharedTopicMetadata {};
        a.metadata->chapter = chapter;
    }
    return a;
}

// A topic in chapter "basics" of order 2, English difficulty "medium", and a Chinese translation
// of title, body, chapter title and difficulty.
SharedArticle translatedTopic()
{
    SharedArticle a = topic(QStringLiteral("Caching"), SharedChapter {"basics", "Basics", 2});
    SharedTopicTranslation zh;
    zh.title = QStringLiteral("缓存");
    zh.body = QStringLiteral("正文");
    zh.chapter_title = QStringLiteral("基础");
    zh.difficulty = QStringLiteral("中等");
    a.metadata->translations = QMap<QString, SharedTopicTranslation> {{QStringLiteral("zh"), zh}};
    a.metadata->difficulty = QStringLiteral("medium");
    return a;
}

QStringList titles(const QList<SharedPack> &packs)
{
    QStringList out;
    for (const SharedPack &p : packs)
        out.append(p.title);
    return out;
}

// Packs with no catalog or no kind land in the core section; a non-empty role or domain keeps only
// packs whose catalog lists it.
TEST(ExploreShelf, SectionRoleAndDomainFilters)
{
    const QList<SharedPack> packs {
        pack("no catalog"),
        pack("kindless", SharedPackCatalog {}),
        pack("core em", catalog("core", {"em"}, {"evaluation"})),
        pack("company em", catalog("company", {"em", "senior-ic"}, {"llm-agents", "zz-unknown"})),
        pack("company ic", catalog("company", {"senior-ic"}, {"evaluation"})),
    };
    struct Case {
        QString section;
        QString role;
        QString domain;
        QStringList visible;
    };
    const Case cases[] = {
        {"core", "", "", {"no catalog", "kindless", "core em"}},
        {"core", "em", "", {"core em"}},
        {"core", "", "evaluation", {"core em"}},
        {"core", "senior-ic", "", {}},
        {"company", "", "", {"company em", "company ic"}},
        {"company", "senior-ic", "evaluation", {"company ic"}},
        {"company", "em", "evaluation", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.section + u'/' + c.role + u'/' + c.domain).toStdString());
        EXPECT_EQ(titles(ExploreShelf::visiblePacks(packs, c.section, c.role, c.domain)), c.visible);
    }

    // Domain choices start with an all-domains entry, then list each domain found in the section's
    // packs in key order, with a known name or, for an unknown key, the key itself.
    const QHash<QString, QString> names = ExploreShelf::domainNames();
    EXPECT_EQ(names.size(), 10);
    EXPECT_EQ(ExploreShelf::domainChoices(packs, "company", names),
        (QList<ExploreShelf::Choice> {{"", "All domains"}, {"evaluation", "Evaluation & experimentation"},
            {"llm-agents", "LLM & agents"}, {"zz-unknown", "zz-unknown"}}));
    EXPECT_EQ(ExploreShelf::domainChoices(packs, "core", names),
        (QList<ExploreShelf::Choice> {{"", "All domains"}, {"evaluation", "Evaluation & experimentation"}}));
    EXPECT_EQ(ExploreShelf::roleChoices().size(), 3);
}

TEST(ExplorePages, BookshelfTexts)
{
    EXPECT_EQ(ExplorePages::sectionTitle("company"), QStringLiteral("Company guides"));
    EXPECT_EQ(ExplorePages::sectionTitle("core"), QStringLiteral("Books & collections"));

    struct Shelf {
        qsizetype visible;
        bool loading;
        const char *message;
        bool empty;
    };
    // The empty shelf shows only when nothing is visible, nothing is loading and there is no
    // message.
    for (const Shelf &s : {Shelf {0, false, "", true}, Shelf {0, true, "", false},
             Shelf {0, false, "Sign in to browse shared knowledge.", false}, Shelf {1, false, "", false}})
        EXPECT_EQ(ExplorePages::showsEmptyShelf(s.visible, s.loading, QString::fromUtf8(s.message)), s.empty);

    // No-match shows for non-empty text, even blank, once nothing is searching and there are no
    // hits; empty text never shows it.
    EXPECT_TRUE(ExplorePages::showsNoMatch("  ", false, 0));
    EXPECT_FALSE(ExplorePages::showsNoMatch("", false, 0));
    EXPECT_FALSE(ExplorePages::showsNoMatch("cache", true, 0));
    EXPECT_FALSE(ExplorePages::showsNoMatch("cache", false, 2));

    // "##" and "###" vanish, "**" vanishes, and "***x***" keeps one asterisk on each side.
    EXPECT_EQ(ExplorePages::hitPreview("## Heading\n**Bold** and ### more ***x***"),
        QStringLiteral(" Heading\nBold and  more *x*"));

    SharedPackCatalog company;
    company.company = QStringLiteral("Acme");
    company.role = QStringLiteral("Engineering Manager");
    // A company catalog shows company and role; anything else falls back to CORE SKILLS with the
    // pack language.
    EXPECT_EQ(ExplorePages::cardCategory(pack("p", company)), QStringLiteral("Acme · Engineering Manager"));
    EXPECT_EQ(ExplorePages::cardCategory(pack("p")), QStringLiteral("CORE SKILLS · en"));
    EXPECT_EQ(ExplorePages::cardCategory(pack("p", SharedPackCatalog {})), QStringLiteral("CORE SKILLS · en"));

    SharedPack untagged = pack("p");
    // The footer is the author, the tags joined by " · ", then the status on its own line; with no
    // tags the separator after the author stays.
    EXPECT_EQ(ExplorePages::cardFooter(untagged, "Saved"), QStringLiteral("Editors · design · scale\nSaved"));
    untagged.tags.clear();
    EXPECT_EQ(ExplorePages::cardFooter(untagged, "Saved"), QStringLiteral("Editors · \nSaved"));

    SharedPackCatalog guide;
    guide.guide = QStringLiteral("anthropic-em");
    // Prepare is offered only for the guide key tested here, compared case-sensitively, and never
    // without a catalog.
    EXPECT_TRUE(ExplorePages::offersPrepare(pack("p", guide)));
    guide.guide = QStringLiteral("Anthropic-em");
    EXPECT_FALSE(ExplorePages::offersPrepare(pack("p", guide)));
    EXPECT_FALSE(ExplorePages::offersPrepare(pack("p")));
}

// Loose topics go under an order-0 "topics" chapter and the rest sort by order, ties
// alphabetically; the first title seen per key wins, so b2's "B renamed" and order 9 are ignored.
TEST(ExplorePages, ChaptersOfAPack)
{
    const SharedChapter basics {"basics", "Basics", 2};
    const QList<SharedArticle> articles {
        topic("b1", SharedChapter {"b", "B", 1}),
        topic("loose"),
        topic("z1", SharedChapter {"z", "Later", 3}),
        topic("a1", SharedChapter {"a", "A", 1}),
        topic("b2", SharedChapter {"b", "B renamed", 9}),
        translatedTopic(),
    };
    EXPECT_EQ(ExplorePages::chapters(articles, "en"),
        (QList<SharedChapter> {{"topics", "Topics", 0}, {"a", "A", 1}, {"b", "B", 1}, basics, {"z", "Later", 3}}));
    // Chinese chapter titles come from the translations.
    EXPECT_EQ(ExplorePages::chapters(articles, "zh").at(3), (SharedChapter {"basics", "基础", 2}));

    QStringList inB;
    for (const SharedArticle &a : ExplorePages::topicsOf(articles, "en", "b"))
        inB.append(a.title);
    EXPECT_EQ(inB, (QStringList {"b1", "b2"}));
    EXPECT_EQ(ExplorePages::topicsOf(articles, "en", "topics").size(), 1);
    EXPECT_EQ(ExplorePages::topicsOf(articles, "zh", "basics").first().title, QStringLiteral("缓存"));

    // No singular form is used, so one chapter reads "1 chapters".
    EXPECT_EQ(ExplorePages::countsLine(1, 1), QStringLiteral("1 chapters · 1 topics available"));
    EXPECT_EQ(ExplorePages::contentsTitle("zh"), QStringLiteral("目录"));
    EXPECT_EQ(ExplorePages::contentsTitle("en"), QStringLiteral("Contents"));
    // Numbers are zero-padded to two digits and never cut.
    EXPECT_EQ(ExplorePages::chapterNumber(0), QStringLiteral("00"));
    EXPECT_EQ(ExplorePages::chapterNumber(7), QStringLiteral("07"));
    EXPECT_EQ(ExplorePages::chapterNumber(123), QStringLiteral("123"));
    EXPECT_EQ(ExplorePages::packFacts(pack("p")), QStringLiteral("Editors · en · CC BY 4.0"));
}

TEST(ExplorePages, ReaderTexts)
{
    const SharedArticle raw = translatedTopic();
    const SharedArticle zh = raw.localized("zh");
    // translated holds only when the article has a translation for the requested language.
    const bool inChinese = ExplorePages::translated(raw, "zh");
    EXPECT_TRUE(inChinese);
    EXPECT_FALSE(ExplorePages::translated(raw, "en"));
    // The English-only notice shows for a non-English reader only when no translation exists.
    EXPECT_FALSE(ExplorePages::showsEnglishOnlyNotice(raw, "zh"));
    EXPECT_TRUE(ExplorePages::showsEnglishOnlyNotice(topic("plain"), "zh"));
    EXPECT_FALSE(ExplorePages::showsEnglishOnlyNotice(topic("plain"), "en"));

    // Difficulty is localized when translated and falls back to "Reference" when absent; a
    // three-word body still reads as 1 min.
    EXPECT_EQ(ExplorePages::factsLine(zh, inChinese), QStringLiteral("中等 · 1 min read · 中文"));
    EXPECT_EQ(ExplorePages::factsLine(raw, false), QStringLiteral("medium · 1 min read · English"));
    EXPECT_EQ(ExplorePages::factsLine(topic("plain"), false), QStringLiteral("Reference · 1 min read · English"));
    EXPECT_EQ(ExplorePages::editorNotesTitle(true), QStringLiteral("版本与编者注"));
    EXPECT_EQ(ExplorePages::editorNotesTitle(false), QStringLiteral("Edition & editor notes"));

    // The trail chapter is "/ order. title", and it is absent without a chapter.
    EXPECT_EQ(ExplorePages::trailChapter(zh), QStringLiteral("/ 2. 基础"));
    EXPECT_EQ(ExplorePages::trailChapter(topic("plain")), std::nullopt);
    // Without a number the eyebrow keeps its trailing space.
    EXPECT_EQ(ExplorePages::eyebrow(topic("plain")), QStringLiteral("TOPIC "));
    SharedArticle numbered = raw;
    numbered.metadata->number = QStringLiteral("2.1");
    EXPECT_EQ(ExplorePages::eyebrow(numbered), QStringLiteral("TOPIC 2.1"));

    struct Provenance {
        std::optional<QString> provenance;
        std::optional<QString> checked;
        std::optional<QString> line;
    };
    // No provenance means no line whatever the check date; otherwise the provenance is split on
    // hyphens and spaces and capitalized, and a missing check date reads as a dash.
    const Provenance cases[] = {
        {std::nullopt, QStringLiteral("2026-02-01"), std::nullopt},
        {QStringLiteral("editor-reviewed-summary"), std::nullopt,
            QStringLiteral("Editor Reviewed Summary · Reviewed —")},
        {QStringLiteral("IMPORTED-from wiki"), QStringLiteral("2026-02-01"),
            QStringLiteral("Imported From Wiki · Reviewed 2026-02-01")},
    };
    for (const Provenance &c : cases) {
        SharedArticle a = topic("p", SharedChapter {});
        a.metadata->provenance = c.provenance;
        a.metadata->checked_at = c.checked;
        EXPECT_EQ(ExplorePages::provenanceLine(a), c.line);
    }
    // Each word gets an upper-case first letter and lower-case rest, splitting on whitespace but
    // not on underscores, accented letters included.
    EXPECT_EQ(
        ExplorePages::capitalized(QStringLiteral("éCOLE\tunder_score x")), QStringLiteral("École\tUnder_score X"));

    SharedArticle attributed = raw;
    // Attribution falls back to the pack author unless the article metadata sets one.
    EXPECT_EQ(ExplorePages::attribution(attributed, pack("p")), QStringLiteral("Editors"));
    attributed.metadata->attribution = QStringLiteral("From the wiki");
    EXPECT_EQ(ExplorePages::attribution(attributed, pack("p")), QStringLiteral("From the wiki"));
    EXPECT_EQ(ExplorePages::relatedTitle(SharedRelated {"p", "a", "Caching"}), QStringLiteral("Caching →"));

    SharedArticle linked = raw;
    linked.source_url = QStringLiteral("https://example.org/doc.md");
    EXPECT_EQ(ExplorePages::sourceLink(linked), QUrl(QStringLiteral("https://example.org/doc.md")));
    // Only lower-case https links without user info pass; plain http, an upper-case scheme, user
    // info and text that is not a URL give no link.
    for (const char *unsafe : {"http://example.org", "HTTPS://example.org", "https://me@example.org", "not a url"}) {
        linked.source_url = QString::fromUtf8(unsafe);
        EXPECT_EQ(ExplorePages::sourceLink(linked), std::nullopt) << unsafe;
    }
    // The identity joins the upper-case id with the language, so one article differs per reading
    // language.
    EXPECT_EQ(ExplorePages::articleIdentity(raw, "zh"), uuidUpper(raw.id) + QStringLiteral("zh"));
}

} // namespace explore_pages_test

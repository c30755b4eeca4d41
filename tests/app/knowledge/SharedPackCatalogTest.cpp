/*
 * Checks how shared knowledge packs and their entries decode from backend rows, and how an article
 * is prepared for reading. The row builders give one full pack or entry row. changed and without
 * copy a row with one key replaced or removed, so each case differs from a valid row in a single
 * column, and every case is tried alone and inside a page. Further tests cover the "zh"
 * localization, the reading-time estimate and the rewriting of relative Markdown links against an
 * https source. The last test sends rows through a fake HTTP backend and CloudAPI so the decoders
 * see JSON as it is served.
 */
#include "app/account/CloudAPI.h"
#include "app/knowledge/SharedArticle.h"
#include "app/knowledge/SharedPack.h"

#include "support/AsyncTest.h"
#include "support/FakeBackend.h"
#include "support/FakeHttpServer.h"

#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

using namespace brivane;
using namespace brivane::test;

namespace shared_pack_catalog_test {

const QString packId = QStringLiteral("5f0c6a1e-2b7d-4c3a-9e8f-1a2b3c4d5e6f");
// Written in upper case, so the full article row also shows that entry ids decode whatever their
// case.
const QString entryId = QStringLiteral("0E1D2C3B-4A59-4687-A5B4-C3D2E1F00112");

// Fills every column the pack decoder reads, plus owner_id, which decoding ignores. The catalog
// carries roles but no domains, so domains decode as absent.
QJsonObject packRow()
{
    return QJsonObject {
        {"id", packId},
        {"slug", "system-design"},
        {"updated_at", "2026-03-01T10:00:00.123456+00:00"},
        {"title", "System Design"},
        {"description", "Core ideas"},
        {"author", "Editors"},
        {"license", "CC BY-SA 4.0"},
        {"source_url", "https://example.org/sd"},
        {"language", "en"},
        {"tags", QJsonArray {"design", "scale"}},
        {"current_version", "AABBCCDD-0000-4000-8000-000000000001"},
        {"catalog", QJsonObject {{"kind", "company"}, {"company", "Acme"}, {"roles", QJsonArray {"backend"}}}},
        {"owner_id", "ignored"},
    };
}

QJsonObject chapterJson()
{
    return QJsonObject {{"slug", "basics"}, {"title", "Basics"}, {"position", 2}};
}

QJsonObject translationJson()
{
    return QJsonObject {
        {"title", "缓存"},
        {"body", "正文"},
        {"chapter_title", "基础"},
        {"summary", "摘要"},
        {"tags", QJsonArray {"缓存"}},
        {"difficulty", "中等"},
        {"editor_note", "译者注"},
    };
}

// Every optional metadata field is filled here: a "zh" translation, a chapter at position 2 and
// one related link. The localization test compares against these values.
QJsonObject metadataJson()
{
    return QJsonObject {
        {"translations", QJsonObject {{"zh", translationJson()}}},
        {"editor_note", "Edited"},
        {"chapter", chapterJson()},
        {"number", "2.1"},
        {"difficulty", "medium"},
        {"tags", QJsonArray {"cache"}},
        {"summary", "Summary"},
        {"attribution", "From the wiki"},
        {"provenance", "imported"},
        {"checked_at", "2026-02-01"},
        {"related", QJsonArray {QJsonObject {{"pack", "p"}, {"path", "a/b.md"}, {"title", "B"}}}},
    };
}

// readingBody resolves relative links against the folder of this source_url, and the reading-body
// cases assume that folder.
QJsonObject articleRow()
{
    return QJsonObject {
        {"id", entryId},
        {"source_path", "basics/cache.md"},
        {"title", "Caching"},
        {"body", "Body"},
        {"source_url", "https://example.org/docs/guide/intro.md"},
        {"metadata", metadataJson()},
    };
}

// The object is taken by value, so each case edits its own copy of the builder's row. Passing
// QJsonValue() sets the key to JSON null instead of removing it.
template <class T> QJsonObject changed(QJsonObject object, const char *key, const T &value)
{
    object.insert(QString::fromLatin1(key), QJsonValue(value));
    return object;
}

// Removes the key entirely, the missing-column case that changed with a null value cannot express.
QJsonObject without(QJsonObject object, const char *key)
{
    object.remove(QString::fromLatin1(key));
    return object;
}

// Sets only id, title, body and source_url, with a fresh random id each time, for tests that look
// at nothing but the body and source.
SharedArticle article(
    const QString &body, const QString &sourceUrl = QStringLiteral("https://example.org/docs/guide/intro.md"))
{
    SharedArticle a;
    a.id = QUuid::createUuid();
    a.title = QStringLiteral("T");
    a.body = body;
    a.source_url = sourceUrl;
    return a;
}

// Optional columns may be missing, null or empty, and an id may be upper case. A missing license,
// null or non-text tags, a non-UUID id or current_version, or a catalog that is not an object or
// whose roles is not a list rejects the row.
TEST(SharedPackCatalogTest, PackRows)
{
    struct Case {
        const char *name;
        QJsonObject row;
        bool decodes;
    };
    const Case cases[] = {
        {"full row", packRow(), true},
        {"without the optional columns",
            without(without(without(without(packRow(), "current_version"), "catalog"), "slug"), "updated_at"), true},
        {"optional columns null", changed(changed(packRow(), "catalog", QJsonValue()), "slug", QJsonValue()), true},
        {"empty catalog", changed(packRow(), "catalog", QJsonObject()), true},
        {"upper-case id", changed(packRow(), "id", packId.toUpper()), true},
        {"without license", without(packRow(), "license"), false},
        {"tags null", changed(packRow(), "tags", QJsonValue()), false},
        {"tags not texts", changed(packRow(), "tags", QJsonArray {1}), false},
        {"id not a UUID", changed(packRow(), "id", "pack-1"), false},
        {"current_version not a UUID", changed(packRow(), "current_version", "v1"), false},
        {"catalog roles a text", changed(packRow(), "catalog", QJsonObject {{"roles", "backend"}}), false},
        {"catalog not an object", changed(packRow(), "catalog", "core"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SharedPack::fromJson(c.row).has_value(), c.decodes);
        // One bad row fails its whole page.
        EXPECT_EQ(SharedPack::pageFromJson(QJsonArray {packRow(), c.row}).has_value(), c.decodes);
    }

    // The id equals the parsed lower-case string. updated_at keeps the raw text, fractional
    // seconds and offset included, and the catalog's missing domains decodes as nullopt.
    const SharedPack pack = SharedPack::fromJson(packRow()).value();
    EXPECT_EQ(pack.id, QUuid::fromString(packId));
    EXPECT_EQ(pack.updated_at, QStringLiteral("2026-03-01T10:00:00.123456+00:00"));
    EXPECT_EQ(pack.tags, (QStringList {"design", "scale"}));
    EXPECT_EQ(pack.catalog->kind, QStringLiteral("company"));
    EXPECT_EQ(pack.catalog->roles, QStringList {"backend"});
    EXPECT_EQ(pack.catalog->domains, std::nullopt);
    // An empty array is a valid empty page, while an object where an array belongs fails the page.
    EXPECT_EQ(SharedPack::pageFromJson(QJsonArray()).value(), QList<SharedPack>());
    EXPECT_FALSE(SharedPack::pageFromJson(QJsonObject()).has_value());
}

// Null or empty metadata, a missing source_path and a translation without editor_note still
// decode. A missing body, a null title, a chapter whose position is missing or fractional, a
// translation without a summary and a related link without a path are rejected.
TEST(SharedPackCatalogTest, ArticleRows)
{
    struct Case {
        const char *name;
        QJsonObject row;
        bool decodes;
    };
    const Case cases[] = {
        {"full row", articleRow(), true},
        {"metadata null", changed(articleRow(), "metadata", QJsonValue()), true},
        {"no source path", without(articleRow(), "source_path"), true},
        {"empty metadata", changed(articleRow(), "metadata", QJsonObject()), true},
        {"translation without editor note",
            changed(articleRow(), "metadata",
                changed(
                    metadataJson(), "translations", QJsonObject {{"zh", without(translationJson(), "editor_note")}})),
            true},
        {"no body", without(articleRow(), "body"), false},
        {"title null", changed(articleRow(), "title", QJsonValue()), false},
        {"chapter without position",
            changed(articleRow(), "metadata", changed(metadataJson(), "chapter", without(chapterJson(), "position"))),
            false},
        {"chapter position fractional",
            changed(
                articleRow(), "metadata", changed(metadataJson(), "chapter", changed(chapterJson(), "position", 1.5))),
            false},
        {"translation without summary",
            changed(articleRow(), "metadata",
                changed(metadataJson(), "translations", QJsonObject {{"zh", without(translationJson(), "summary")}})),
            false},
        {"related without path",
            changed(articleRow(), "metadata",
                changed(metadataJson(), "related", QJsonArray {QJsonObject {{"pack", "p"}, {"title", "t"}}})),
            false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SharedArticle::fromJson(c.row).has_value(), c.decodes);
        // The varied row comes first here, where the pack test puts it second, so a bad row fails
        // its page in either position.
        EXPECT_EQ(SharedArticle::pageFromJson(QJsonArray {c.row, articleRow()}).has_value(), c.decodes);
    }

    const SharedArticle full = SharedArticle::fromJson(articleRow()).value();
    EXPECT_EQ(full.metadata->chapter, (SharedChapter {"basics", "Basics", 2}));
    EXPECT_EQ(full.metadata->related->first().path, QStringLiteral("a/b.md"));
    EXPECT_EQ(full.metadata->translations->value("zh").chapter_title, QStringLiteral("基础"));
    // Chapters are equal, and hash alike, when all three fields are.
    EXPECT_EQ((QSet<SharedChapter> {{"a", "A", 1}, {"a", "A", 1}, {"a", "A", 2}}).size(), 2);
}

// Only the exact code "zh" applies the translation; "zh-Hans", "zh_CN", "ZH", "en" and the empty
// code each return the article unchanged.
TEST(SharedPackCatalogTest, LocalizedTakesOnlyTheChineseTranslation)
{
    const SharedArticle english = SharedArticle::fromJson(articleRow()).value();
    for (const char *code : {"en", "zh-Hans", "zh_CN", "ZH", ""}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(english.localized(QString::fromLatin1(code)), english);
    }

    // The translated title, body, summary, tags, difficulty, editor note and chapter title replace
    // the English ones. The chapter keeps its slug "basics" and position 2.
    const SharedArticle chinese = english.localized(QStringLiteral("zh"));
    EXPECT_EQ(chinese.title, QStringLiteral("缓存"));
    EXPECT_EQ(chinese.body, QStringLiteral("正文"));
    EXPECT_EQ(chinese.metadata->summary, QStringLiteral("摘要"));
    EXPECT_EQ(chinese.metadata->tags, QStringList {QStringLiteral("缓存")});
    EXPECT_EQ(chinese.metadata->difficulty, QStringLiteral("中等"));
    EXPECT_EQ(chinese.metadata->editor_note, QStringLiteral("译者注"));
    EXPECT_EQ(chinese.metadata->chapter, (SharedChapter {"basics", "基础", 2}));
    // What is not translated stays.
    EXPECT_EQ(chinese.id, english.id);
    EXPECT_EQ(chinese.source_path, english.source_path);
    EXPECT_EQ(chinese.source_url, english.source_url);
    EXPECT_EQ(chinese.metadata->translations, english.metadata->translations);
    EXPECT_EQ(chinese.metadata->number, english.metadata->number);
    EXPECT_EQ(chinese.metadata->attribution, english.metadata->attribution);
    EXPECT_EQ(chinese.metadata->provenance, english.metadata->provenance);
    EXPECT_EQ(chinese.metadata->checked_at, english.metadata->checked_at);
    EXPECT_EQ(chinese.metadata->related, english.metadata->related);

    // A translation without a note removes the note; an absent chapter stays absent.
    SharedArticle noNote = english;
    // QMap is implicitly shared, so the non-const find detaches it and the note is cleared only in
    // this copy, leaving english intact.
    noNote.metadata->translations->find("zh")->editor_note.reset();
    noNote.metadata->chapter.reset();
    const SharedArticle localized = noNote.localized(QStringLiteral("zh"));
    EXPECT_EQ(localized.metadata->editor_note, std::nullopt);
    EXPECT_EQ(localized.metadata->chapter, std::nullopt);

    // Without metadata, translations or a "zh" entry nothing changes.
    SharedArticle bare = english;
    bare.metadata.reset();
    EXPECT_EQ(bare.localized(QStringLiteral("zh")), bare);
    SharedArticle emptyTranslations = english;
    emptyTranslations.metadata->translations->clear();
    EXPECT_EQ(emptyTranslations.localized(QStringLiteral("zh")), emptyTranslations);
    SharedArticle otherLanguage = english;
    otherLanguage.metadata->translations = QMap<QString, SharedTopicTranslation> {
        {QStringLiteral("fr"), SharedTopicTranslation::fromJson(translationJson()).value()}};
    EXPECT_EQ(otherLanguage.localized(QStringLiteral("zh")), otherLanguage);
}

TEST(SharedPackCatalogTest, ReadingMinutes)
{
    const auto words = [](int count) { return QStringLiteral("word ").repeated(count); };
    // 400 copies of one CJK unified ideograph, exactly one minute's worth.
    const QString ideographs400(400, QChar(0x4E2D));
    struct Case {
        const char *name;
        QString body;
        qint64 minutes;
    };
    const Case cases[] = {
        {"empty", QString(), 1},
        {"only white space", QStringLiteral(" \n\t "), 1},
        {"400 ideographs", ideographs400, 1},
        {"401 ideographs", ideographs400 + QChar(0x4E2D), 2},
        {"200 words", words(200), 1},
        {"201 words", words(201), 2},
        {"200 ideographs and 100 words", ideographs400.left(200) + u' ' + words(100), 1},
        {"ideographs split the words around them", QStringLiteral("ab中cd").repeated(150), 2},
        {"CJK extension A counts, beyond the block does not", QString(400, QChar(0x3400)) + QChar(0xA000), 2},
        {"other white space separates", QStringLiteral("a\u00A0b\u2003c\u3000d").repeated(50), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(article(c.body).readingMinutes(), c.minutes);
    }
}

// Targets ending in .md, optionally with a #anchor, are resolved against the source's folder, and
// non-ASCII segments are percent-encoded as UTF-8. Images, a target two levels up, absolute links,
// other extensions, labels across a line break and targets with a query stay as written. For
// example, "../advanced/topic.md#setup" from a source in docs/guide becomes a link into
// docs/advanced with the anchor kept.
TEST(SharedPackCatalogTest, ReadingBodyMakesRelativePageLinksAbsolute)
{
    struct Case {
        const char *name;
        QString body;
        QString expected; // empty: unchanged
    };
    const Case cases[] = {
        {"parent link with anchor", QStringLiteral("See [Next](../advanced/topic.md#setup)."),
            QStringLiteral("See [Next](https://example.org/docs/advanced/topic.md#setup).")},
        {"sibling and current folder", QStringLiteral("[A](a.md) and [B](./sub/b.md)\n[C](c-d_e.md)"),
            QStringLiteral("[A](https://example.org/docs/guide/a.md) and [B](https://example.org/docs/guide/sub/b.md)\n"
                           "[C](https://example.org/docs/guide/c-d_e.md)")},
        {"image", QStringLiteral("![Next](../advanced/topic.md)"), QString()},
        {"two levels up", QStringLiteral("[Top](../../topic.md)"), QString()},
        {"absolute link", QStringLiteral("[Ext](https://other.org/x.md)"), QString()},
        {"other file type", QStringLiteral("[Pic](img/a.png) [Doc](a.mdx)"), QString()},
        {"label over two lines", QStringLiteral("[Ne\nxt](a.md)"), QString()},
        {"query in the target", QStringLiteral("[Q](a.md?x=1)"), QString()},
        {"Unicode word characters", QStringLiteral("[Z](文档/介绍.md)"),
            QStringLiteral("[Z](https://example.org/docs/guide/%E6%96%87%E6%A1%A3/%E4%BB%8B%E7%BB%8D.md)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(article(c.body).readingBody(), c.expected.isEmpty() ? c.body : c.expected);
    }

    // Only a plain https source with a valid host and no user info acts as a base. http, an
    // upper-case scheme, a user name or password, a space in the host, a relative path and an
    // empty source each leave the link as written.
    const QString link = QStringLiteral("[Next](../advanced/topic.md#setup)");
    for (const char *source : {"http://example.org/docs/guide/intro.md", "HTTPS://example.org/docs/guide/intro.md",
             "https://user@example.org/docs/guide/intro.md", "https://user:pw@example.org/docs/intro.md",
             "https://exa mple.org/docs/intro.md", "docs/guide/intro.md", ""}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(article(link, QString::fromLatin1(source)).readingBody(), link);
    }
}

// Rows go through the fake server and CloudAPI as GET requests on rest/v1/ plus the table name,
// using select, filter, order, limit and offset items.
TEST(SharedPackCatalogTest, RowsAsTheBackendServesThem)
{
    FakeHttpServer server;
    FakeBackend backend(server);
    const QUuid user = newUuid();
    backend.addUser(user, QStringLiteral("a@example.com"), QStringLiteral("pw"));
    const QString token = backend.issueAccessToken(user);
    // The client takes the server's base URL and the fake backend's key; the token from
    // issueAccessToken authorizes each request as the added user.
    CloudAPI api({server.baseUrl(), QString::fromLatin1(FakeBackend::apiKey)});

    // Pack rows come back with lower-case ids and columns the program does not read.
    for (int n = 0; n < 3; ++n) {
        backend.addRow(QStringLiteral("knowledge_packs"), newUuid(),
            changed(changed(packRow(), "id", uuidUpper(newUuid())), "title", QStringLiteral("Pack %1").arg(n)));
    }
    const QUuid version = newUuid();
    // Positions are inserted as 2 then 1, so only ordering by position.asc puts "Topic 1" first.
    for (int position : {2, 1}) {
        // position and version_id are stored for filtering and ordering, and the select list later
        // leaves them out of the reply.
        QJsonObject row = changed(changed(articleRow(), "id", uuidUpper(newUuid())), "position", position);
        row.insert("version_id", uuidLower(version));
        row.insert("title", QStringLiteral("Topic %1").arg(position));
        backend.addRow(QStringLiteral("knowledge_pack_entries"), newUuid(), row);
    }

    // Yields the reply's parsed JSON, or a null QJsonValue when the request or the parse fails,
    // which the page decoders then reject. The EXPECT records the failure without stopping the
    // test.
    const auto page = [&](const QString &table, QList<QueryItem> query) {
        auto reply = runTask(api.request(
            QStringLiteral("rest/v1/") + table, "GET", std::move(query), token, std::nullopt, std::nullopt));
        EXPECT_TRUE(reply.has_value() && reply->has_value());
        return parseJson(reply && *reply ? (*reply)->bytes : QByteArray()).value_or(QJsonValue());
    };
    // Three packs with offset 1 and limit 2 leave two rows.
    const auto packs = SharedPack::pageFromJson(page(
        QStringLiteral("knowledge_packs"), {{"select", "*"}, {"order", "id.asc"}, {"limit", "2"}, {"offset", "1"}}));
    ASSERT_TRUE(packs.has_value()) << packs.error().message.toStdString();
    EXPECT_EQ(packs->size(), 2);

    // The filter names the version in upper case while rows store it in lower case, and two rows
    // are still expected, so the fake backend is expected to match ids regardless of case.
    const auto articles = SharedArticle::pageFromJson(page(QStringLiteral("knowledge_pack_entries"),
        {{"select", "id,source_path,title,body,source_url,metadata"}, {"version_id", "eq." + uuidUpper(version)},
            {"order", "position.asc"}, {"limit", "100"}, {"offset", "0"}}));
    ASSERT_TRUE(articles.has_value()) << articles.error().message.toStdString();
    ASSERT_EQ(articles->size(), 2);
    EXPECT_EQ(articles->at(0).title, QStringLiteral("Topic 1"));
    // Metadata survives the round trip, compared with a direct decode of the same row.
    EXPECT_EQ(articles->at(1).metadata, SharedArticle::fromJson(articleRow()).value().metadata);
}

} // namespace shared_pack_catalog_test

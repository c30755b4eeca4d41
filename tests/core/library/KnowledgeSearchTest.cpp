/*
 * Tests the library's text search over knowledge entries. Each entry is matched through one joined
 * search text made of its title, body, tags and related questions, plus its collection and section
 * path when it is filed or "unsorted" when it is not; kind and wording are left out. Matching
 * folds letter case, keeps accents significant and trims the query. Results keep the order of the
 * given list, and a blank query returns nothing.
 */
#include "core/library/KnowledgeSearch.h"

#include "core/foundation/TextSearch.h"
#include "core/foundation/Uuid.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace brivane;

namespace knowledge_search_test {

QUuid id(int n)
{
    // The number is zero-padded into the last group of a fixed pattern, so id(n) is the same on
    // every call; value() relies on the pattern parsing.
    return parseUuid(QStringLiteral("0000000B-0000-0000-0000-%1").arg(n, 12, 10, QLatin1Char('0'))).value();
}

KnowledgeItem item(int n, QString title, QString body = {})
{
    KnowledgeItem k;
    k.id = id(n);
    k.title = std::move(title);
    k.body = std::move(body);
    return k;
}

QList<QUuid> ids(const QList<KnowledgeItem> &items)
{
    QList<QUuid> out;
    for (const KnowledgeItem &k : items)
        out.append(k.id);
    return out;
}

LibraryStructure careerStructure()
{
    LibraryStructure s;
    s.collections = {{id(50), QStringLiteral("Career"), std::nullopt, QStringLiteral("v1")}};
    s.sections = {{id(60), id(50), QStringLiteral("Leadership"), std::nullopt, QStringLiteral("v1")}};
    s.entry_order = QList<QUuid>{};
    return s;
}

TEST(KnowledgeSearchTest, MatchesJoinedFieldsCaseInsensitivelyWithAccentsSignificant)
{
    KnowledgeItem tagged = item(3, QStringLiteral("Plain"));
    tagged.tags = QStringList{QStringLiteral("kubernetes")};
    KnowledgeItem asked = item(4, QStringLiteral("Other"));
    asked.relatedQuestions = QStringList{QStringLiteral("Why did you leave?")};
    KnowledgeItem filed = item(5, QStringLiteral("Filed"));
    filed.sectionID = id(60);
    filed.kind = QStringLiteral("project"); // kind and wording are not searched
    const QList<KnowledgeItem> items{
        item(1, QStringLiteral("scaling the team"), QStringLiteral("hiring plan")),
        item(2, QStringLiteral("My résumé"), QStringLiteral("")),
        tagged,
        asked,
        filed,
    };
    const LibraryStructure structure = careerStructure();
    struct Case {
        QString query;
        QList<QUuid> expected;
    };
    const QList<Case> cases{
        {QStringLiteral("SCALING"), {id(1)}},
        {QStringLiteral("team hiring"), {id(1)}}, // across the joining space
        {QStringLiteral("resume"), {}},
        {QStringLiteral("RÉSUMÉ"), {id(2)}},
        {QStringLiteral("re\u0301sume\u0301"), {id(2)}}, // decomposed form
        {QStringLiteral("Kubernetes"), {id(3)}},
        {QStringLiteral("leave?"), {id(4)}},
        {QStringLiteral("career → leadership"), {id(5)}},
        {QStringLiteral("project"), {}},
        {QStringLiteral("  unsorted \n"), {id(1), id(2), id(3), id(4)}},
        {QStringLiteral(" \n "), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(KnowledgeSearch::results(items, structure, c.query)), c.expected) << c.query.toStdString();
}

TEST(KnowledgeSearchTest, KeepsListOrderWhateverTheEntryOrder)
{
    LibraryStructure structure = careerStructure();
    structure.entry_order = QList<QUuid>{id(2), id(1)};
    const QList<KnowledgeItem> items{item(1, QStringLiteral("alpha one")), item(2, QStringLiteral("alpha two"))};
    // The stored entry order puts 2 before 1, yet the results follow the input list.
    EXPECT_EQ(ids(KnowledgeSearch::results(items, structure, QStringLiteral("alpha"))), (QList<QUuid>{id(1), id(2)}));
}

// The search folds ASCII runs on their own; it must agree with folding the whole text.
TEST(KnowledgeSearchTest, AgreesWithWholeTextFolding)
{
    // These texts include a sharp s, Greek capital sigma, a dotted capital I, an emoji and a
    // leading combining mark, cases where case folding can change the length or form of the text.
    const QStringList texts{QStringLiteral("Cafe\u0301 OWNER"), QStringLiteral("CAFÉ owner"), QStringLiteral("Straße"),
        QStringLiteral("ΣΊΣΥΦΟΣ"), QStringLiteral("A\u030A ring"), QStringLiteral("emoji 😀 End"), QStringLiteral("İstanbul"),
        QStringLiteral("\u0301start")};
    const QStringList queries{QStringLiteral("café o"), QStringLiteral("cafe\u0301"), QStringLiteral("STRASSE"),
        QStringLiteral("straße"), QStringLiteral("σίσυφος"), QStringLiteral("å"), QStringLiteral("😀 e"),
        QStringLiteral("i̇stanbul"), QStringLiteral("\u0301s")};
    QList<KnowledgeItem> items;
    for (int i = 0; i < texts.size(); ++i)
        items.append(item(i + 1, texts.at(i)));
    // An empty structure gives no entry a path, so only the folding of the title text is compared.
    const LibraryStructure none;
    for (const QString &query : queries) {
        QList<QUuid> expected;
        for (const KnowledgeItem &k : items) {
            // The expected list comes from checking each entry's own search text with the shared
            // containment helper, so any query where the two disagree produces a different id
            // list.
            if (localizedCaseInsensitiveContains(KnowledgeSearch::searchText(k, none), query))
                expected.append(k.id);
        }
        EXPECT_EQ(ids(KnowledgeSearch::results(items, none, query)), expected) << query.toStdString();
    }
}

} // namespace knowledge_search_test

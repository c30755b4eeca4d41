/*
 * Tests strict decoding of a shared search reply from JSON, its encoding back, and the separate
 * acceptance rules applied to the hits. fromJson yields no value unless "hits" is a present array
 * and every hit and candidate has each required member with the right JSON type; optional members
 * may be absent or null. toJson writes optional members only when they are set, so a decoded reply
 * encodes and decodes back to an equal value. isAcceptable then limits the hit count, requires
 * unique UUID ids and bounds each body's length in characters rather than UTF-16 units.
 */
#include "core/knowledge/SharedSearchResponse.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace brivane;

namespace shared_search_response_test {

// One id in upper case and one in lower case, so the acceptance cases can show that both letter
// cases pass the id check.
const QString uuidA = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString uuidB = QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427");

QJsonObject hitJson(const QString &id, const QString &body = QStringLiteral("Excerpt"))
{
    return QJsonObject {
        {"id", id},
        {"entry_id", "e"},
        {"version_id", "v"},
        {"pack_id", "p"},
        {"pack_title", "Pack"},
        {"title", "Title"},
        {"body", body},
        {"source_url", "https://example.org"},
        {"score", 0.75},
    };
}

QJsonObject candidateJson()
{
    return QJsonObject {
        {"id", "c1"}, {"title", "T"}, {"pack_title", "P"}, {"version_id", "v"}, {"score", 1}, {"coverage", 3}};
}

// The object is taken by value and the changed copy is returned, so each case starts from an
// untouched fixture.
QJsonObject without(QJsonObject object, const char *key)
{
    object.remove(QString::fromLatin1(key));
    return object;
}

QJsonObject with(QJsonObject object, const char *key, const QJsonValue &value)
{
    object.insert(QString::fromLatin1(key), value);
    return object;
}

TEST(SharedSearchResponseTest, DecodesStrictlyAndRoundTrips)
{
    struct Case {
        const char *name;
        QJsonObject reply;
        bool decodes;
    };
    const QJsonArray oneHit {hitJson(uuidA)};
    // Each rejected case changes a single member of an otherwise valid reply, so it isolates the
    // rule that rejects it. The fractional coverage case shows that coverage must be a whole
    // number.
    const Case cases[] = {
        {"hits only", QJsonObject {{"hits", oneHit}}, true},
        {"empty hits", QJsonObject {{"hits", QJsonArray()}}, true},
        {"null optionals",
            QJsonObject {{"hits", oneHit}, {"candidates", QJsonValue()}, {"candidateCount", QJsonValue()}}, true},
        {"all members and unknown keys",
            QJsonObject {
                {"hits", oneHit}, {"candidates", QJsonArray {candidateJson()}}, {"candidateCount", 9}, {"extra", "x"}},
            true},
        {"no hits", QJsonObject {{"candidateCount", 2}}, false},
        {"hits null", QJsonObject {{"hits", QJsonValue()}}, false},
        {"hit without score", QJsonObject {{"hits", QJsonArray {without(hitJson(uuidA), "score")}}}, false},
        {"hit score as text", QJsonObject {{"hits", QJsonArray {with(hitJson(uuidA), "score", "0.5")}}}, false},
        {"hit title as number", QJsonObject {{"hits", QJsonArray {with(hitJson(uuidA), "title", 3)}}}, false},
        {"hit without source", QJsonObject {{"hits", QJsonArray {without(hitJson(uuidA), "source_url")}}}, false},
        {"candidate without coverage",
            QJsonObject {{"hits", oneHit}, {"candidates", QJsonArray {without(candidateJson(), "coverage")}}}, false},
        {"candidate coverage fractional",
            QJsonObject {{"hits", oneHit}, {"candidates", QJsonArray {with(candidateJson(), "coverage", 2.5)}}}, false},
        {"candidateCount as text", QJsonObject {{"hits", oneHit}, {"candidateCount", "4"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = SharedSearchResponse::fromJson(c.reply);
        ASSERT_EQ(decoded.has_value(), c.decodes);
        if (!decoded)
            continue;
        // Encoding writes what is present, and reads back to the same value.
        const QJsonObject encoded = decoded->toJson();
        EXPECT_EQ(encoded.contains("candidates"), decoded->candidates.has_value());
        EXPECT_EQ(encoded.contains("candidateCount"), decoded->candidateCount.has_value());
        // Comparing the optionals checks both that the re-decode succeeds and that it equals the
        // first decode.
        EXPECT_EQ(SharedSearchResponse::fromJson(encoded), decoded);
    }

    // cases[3] is the reply with every member set plus an unknown key, which decoding ignores.
    const auto full = SharedSearchResponse::fromJson(cases[3].reply).value();
    EXPECT_EQ(full.candidateCount, 9);
    ASSERT_EQ(full.candidates->size(), 1);
    EXPECT_EQ(full.candidates->first().coverage, 3);
    EXPECT_EQ(full.hits.first().score, 0.75);
    // The encoded hit has nine members, the same nine that hitJson supplies, so every decoded
    // field is written back.
    EXPECT_EQ(full.hits.first().toJson().size(), 9);
}

TEST(SharedSearchResponseTest, AcceptanceRules)
{
    const auto hits = [](int count) {
        QList<SharedKnowledgeHit> list;
        for (int n = 1; n <= count; ++n) {
            // Ids differ only in their last group, so hits(1) + hits(1) holds the same id twice.
            list.append(SharedKnowledgeHit::fromJson(
                hitJson(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))))
                            .value());
        }
        return list;
    };
    const auto one = [](const QString &id, const QString &body) {
        return QList<SharedKnowledgeHit> {SharedKnowledgeHit::fromJson(hitJson(id, body)).value()};
    };
    // Each copy of this one ideograph is one character and one UTF-16 unit, so the body limit is
    // met exactly at 24,000.
    const QString ideographs24000(24'000, QChar(0x4E2D));
    // A letter with a combining mark is one character but two UTF-16 units.
    QString combined;
    for (int i = 0; i < 24'000; ++i)
        combined += QStringLiteral("e\u0301");

    struct Case {
        const char *name;
        QList<SharedKnowledgeHit> hits;
        bool accepted;
    };
    // The seven-hit case rejects a count above six even when every hit would pass alone, and the
    // braced case shows that only the bare UUID form is taken.
    const Case cases[] = {
        {"no hits", {}, true},
        {"six hits", hits(6), true},
        {"seven valid hits", hits(7), false},
        {"repeated id", hits(1) + hits(1), false},
        {"lower-case uuid", one(uuidB, "x"), true},
        {"id not a uuid", one("hit-1", "x"), false},
        {"braced uuid", one(u'{' + uuidA + u'}', "x"), false},
        {"empty body", one(uuidA, ""), false},
        {"body of 24000 characters", one(uuidA, ideographs24000), true},
        {"body of 24001 characters", one(uuidA, ideographs24000 + u'x'), false},
        {"24000 characters in 48000 units", one(uuidA, combined), true},
        {"24001 characters in 48001 units", one(uuidA, combined + u'x'), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The hits are built in memory and passed straight to the reply, so these rules are
        // checked apart from JSON decoding.
        EXPECT_EQ(SharedSearchResponse(c.hits).isAcceptable(), c.accepted);
    }
}

} // namespace shared_search_response_test

/*
 * Tests ReviewEvent construction, its JSON encoding and its strict decoding. The constructor
 * clamps the time into 0 to 604800, sending negatives and NaN to 0, and draws a new uppercase id
 * each time. toJson writes optional keys only when they are set. fromJson requires the core keys,
 * reads a null optional as absent and ignores unknown keys.
 */
#include "core/journal/ReviewEvent.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace brivane;

TEST(ReviewEvent, TheInitializerBoundsTheTimeAndDrawsAFreshId)
{
    struct Case {
        double given;
        double stored;
    };
    const Case cases[] = {{-5, 0}, {std::nan(""), 0}, {700000, 604800}, {604800, 604800}, {12.5, 12.5}};
    for (const Case &c : cases)
        EXPECT_EQ(ReviewEvent(0, c.given, QStringLiteral("k"), QString(), QString()).time, c.stored) << c.given;

    const ReviewEvent a(3, 1, QStringLiteral("prompt"), QStringLiteral("t"), QStringLiteral("b"));
    const ReviewEvent b(3, 1, QStringLiteral("prompt"), QStringLiteral("t"), QStringLiteral("b"));
    // The id is drawn per construction and takes part in equality, so two events built from the
    // same arguments differ.
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id, a.id.toUpper());
    EXPECT_EQ(a.id.size(), 36);
    EXPECT_FALSE(a.observed_ms || a.duration_ms || a.status_code);
}

TEST(ReviewEvent, WritesOnlyPresentKeysAndReadsItBack)
{
    ReviewEvent bare(0, 1, QStringLiteral("transcript"), QStringLiteral("t"), QStringLiteral("b"));
    EXPECT_EQ(bare.toJson().keys(), (QStringList{"body", "id", "kind", "sequence", "time", "title"}));

    ReviewEvent full(7, 2.5, QStringLiteral("response"), QStringLiteral("generate ·  · 1.20s"), QStringLiteral("{}"),
                     QStringLiteral("11111111-1111-4111-8111-111111111111"),
                     QStringLiteral("22222222-2222-4222-8222-222222222222"));
    full.observed_ms = 2500.25;
    full.duration_ms = 1200;
    full.status_code = 200;
    const QJsonObject json = full.toJson();
    // Six always-present keys plus the two ids and the three numeric optionals.
    EXPECT_EQ(json.size(), 11);
    EXPECT_TRUE(json.contains(QStringLiteral("requestID")) && json.contains(QStringLiteral("groupID")));

    // Both events go through encoded text and back and must compare equal, the id included.
    for (const ReviewEvent &event : {bare, full}) {
        const auto encoded = encodeJson(event.toJson());
        ASSERT_TRUE(encoded);
        const auto decoded = ReviewEvent::fromJson(*parseJson(*encoded));
        ASSERT_TRUE(decoded) << decoded.error().message.toStdString();
        EXPECT_EQ(*decoded, event);
    }
}

TEST(ReviewEvent, DecodesStrictly)
{
    const char *base = R"("id":"A","sequence":1,"time":2,"kind":"k","title":"t")";
    const auto decode = [](const QByteArray &text) { return ReviewEvent::fromJson(*parseJson(text)); };

    EXPECT_FALSE(decode(QByteArray("{") + base + "}")) << "body is required";
    // body must be a string; null is not accepted in its place.
    EXPECT_FALSE(decode(QByteArray("{") + base + R"(,"body":null})"));
    // status_code must be an integer; 2.5 fails the whole event.
    EXPECT_FALSE(decode(QByteArray("{") + base + R"(,"body":"b","status_code":2.5})"));

    // A null optional reads as absent, and the unknown extra key is ignored.
    const auto nullStatus = decode(QByteArray("{") + base + R"(,"body":"b","status_code":null,"extra":[1]})");
    ASSERT_TRUE(nullStatus);
    EXPECT_FALSE(nullStatus->status_code);
    EXPECT_EQ(nullStatus->body, QStringLiteral("b"));
}
